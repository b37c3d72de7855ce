#pragma once
#include "i_tpathoptions.h"

// The controller's options as the path manager reads them; without a controller every
// developer choice is off and nothing is stored. Stateless, so one object serves the process.
class C_TControllerPathOptions final : public I_TPathOptions
{
public:
    // Installs the one object in the path manager, which must exist.
    static void Install();

    QString GetCustomDevPath() const override;
    bool IsDevCustomMode() const override;
    bool IsInPackageDev(const QString& name) const override;
    void StoreOpenFilePath(const QString& path) override;
};
