#pragma once
#include <QRect>

namespace dllcontrol {
// What a remote-control library is handed to ask for the screen share's capture area and
// display scale. Slot order as declared, the destructor at slot 4.
class RemoteDataCallback
{
public:
    virtual void SetId(int id) = 0;
    virtual void Reset() = 0;
    virtual QRect GetCaptureRect() = 0;
    virtual int GetCaptureScale() = 0;
    virtual ~RemoteDataCallback() = default;
    virtual void Notify() = 0;
};
}  // namespace dllcontrol
