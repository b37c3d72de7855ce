/*
 * Turns a video frame into 32-bit pixels in the caller's buffer by taking I420 planes from the
 * frame and handing them to libyuv.
 */
#include "c_tvideoframeconverter.h"

#include <api/video/video_frame.h>
#include <api/video/video_frame_buffer.h>
#include <libyuv/convert_argb.h>

bool C_TVideoFrameConverter::ToARGB(const webrtc::VideoFrame& frame, quint8* buffer, int stride)
{
    const int width = frame.width();
    const int height = frame.height();
    // A pixel takes 4 bytes, so a frame 640 pixels wide needs a stride of at least 2560.
    if (!buffer || width <= 0 || height <= 0 || stride < width * 4) return false;
    rtc::scoped_refptr<webrtc::VideoFrameBuffer> source = frame.video_frame_buffer();
    if (!source) return false;
    // An I420 buffer gives itself; other kinds are converted once here.
    rtc::scoped_refptr<webrtc::I420BufferInterface> planes = source->ToI420();
    if (!planes) return false;
    // The planes reference keeps the pixel data alive during the call; libyuv returns 0 on
    // success.
    return libyuv::I420ToARGB(planes->DataY(), planes->StrideY(), planes->DataU(), planes->StrideU(), planes->DataV(),
                              planes->StrideV(), buffer, stride, width, height)
           == 0;
}
