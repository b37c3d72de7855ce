#pragma once
#include <QByteArray>

// The save-and-export worker. The body is a stand-in until saving is built: a run ends at
// once, so StartDataToSave records "C_TSaveAndExport::StartDataToSave(<item bytes>,<resource
// bytes>)" (the two sizes) and clears both request flags.
class C_TSaveAndExport
{
public:
    Q_DISABLE_COPY(C_TSaveAndExport)
    C_TSaveAndExport() = default;
    ~C_TSaveAndExport();

    void StartDataToSave(const QByteArray& itemData, const QByteArray& resourceData);

    bool m_busy = false;
    bool m_saveRequested = false;
    bool m_exportRequested = false;
};
