#pragma once
#include <QString>

// The options the path manager follows, which the controller keeps and utils/ cannot
// include: the controller installs them (C_TPathManager::SetOptions). Read live, so a
// changed option moves the folders at once.
class I_TPathOptions
{
public:
    virtual ~I_TPathOptions() = default;
    // "CUSTOM_DEV_PATH".
    virtual QString GetCustomDevPath() const = 0;
    // DEV_MODE and THEME_CUSTOM both on.
    virtual bool IsDevCustomMode() const = 0;
    // The named package runs from the developer folder.
    virtual bool IsInPackageDev(const QString& name) const = 0;
    // Stores "OpenFilePath" and saves it.
    virtual void StoreOpenFilePath(const QString& path) = 0;
};
