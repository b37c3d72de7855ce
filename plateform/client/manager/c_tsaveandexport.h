#pragma once
#include <QByteArray>

class C_TResourceManager;

// The save-and-export worker. The body is a stand-in until saving is built: a run ends at
// once, so StartDataToSave records "C_TSaveAndExport::StartDataToSave(<item bytes>,<resource
// ids>)" (the size, then the copy's resource ids joined by blanks), deletes the copy of the
// resource manager it owns and clears both request flags.
class C_TSaveAndExport
{
public:
    Q_DISABLE_COPY(C_TSaveAndExport)
    C_TSaveAndExport() = default;
    ~C_TSaveAndExport();

    // Takes the copy of the resource manager.
    void StartDataToSave(const QByteArray& itemData, C_TResourceManager* resources);

    bool m_busy = false;
    bool m_saveRequested = false;
    bool m_exportRequested = false;
};
