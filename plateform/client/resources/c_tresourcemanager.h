#pragma once
#include "i_tresourcemanager.h"

// The local resources and resource packets. The body is a stand-in until resources are
// built: no resources, so saving is always allowed.
class C_TResourceManager : public I_TResourceManager
{
public:
    C_TResourceManager() = default;
    ~C_TResourceManager() override;

    // Empty: there are no resources.
    QByteArray Clone() override;
    bool CanSaveResources() override { return m_canSave; }

    // Tests: the save check's answer.
    bool m_canSave = true;
};
