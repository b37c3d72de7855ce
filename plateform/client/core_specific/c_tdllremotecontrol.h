#pragma once
#include "remotedatacallback.h"

#include <QRect>
#include <QtGlobal>

// The remote-control callback that a remote-control library would be handed: it holds the id
// its initialiser gave (0 after construction) and a value, and answers the screen share's
// capture area and display scale, that is those of the bitmap stream of kind 1, which the
// bitmap-stream manager makes on first use. The image-stream provider makes one and notifies
// it; the notification does nothing. The system hands it to no library.
//
// Threads: GUI thread.
class C_TDllRemoteControl : public dllcontrol::RemoteDataCallback
{
public:
    Q_DISABLE_COPY(C_TDllRemoteControl)
    C_TDllRemoteControl() = default;
    ~C_TDllRemoteControl() override = default;

    // The id becomes the given one and the value 0.
    void SetId(int id) override;
    // Id and value back to 0.
    void Reset() override;
    // Empty without a bitmap-stream manager.
    QRect GetCaptureRect() override;
    // 100 without a bitmap-stream manager.
    int GetCaptureScale() override;
    // Nothing to do; its trace entry is "C_TDllRemoteControl::Notify(<id>)".
    void Notify() override;

    bool HasId(int id) const { return id == m_id; }

private:
    qint32 m_id = 0;
    qint32 m_value = 0;
};
