#pragma once
#include <QPixmap>

namespace dllimage {
// What a picture library is handed to deliver pictures to the custom-library bitmap stream
// (kind 2). No stream implements it yet, and nothing hands one to a library.
class ImageDataCallback
{
public:
    // One picture from the library.
    virtual void OnImage(const QPixmap& picture) = 0;

protected:
    ~ImageDataCallback() = default;
};
}  // namespace dllimage
