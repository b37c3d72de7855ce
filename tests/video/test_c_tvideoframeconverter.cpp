// Decoded frames into 32-bit pixels as QImage::Format_RGB32 reads them: the colours of
// BT.601 frames, rows at the caller's stride, odd sizes, frames of another buffer kind, and
// refused calls that leave the buffer alone.
#include "c_tvideoframeconverter.h"
#include "c_twrtcvideodecoderprobe.h"

#include <api/video/nv12_buffer.h>

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using Probe = C_TWRTCVideoDecoderProbe;

// Each channel is compared on its own with a tolerance of 3, because limited-range YUV does not
// map onto RGB values exactly: 252 passes for an expected 255 and 251 does not. Alpha is not
// looked at.
bool Near(QRgb pixel, int red, int green, int blue)
{
    return std::abs(qRed(pixel) - red) <= 3 && std::abs(qGreen(pixel) - green) <= 3 && std::abs(qBlue(pixel) - blue) <= 3;
}

TEST(VideoFrameConverter, PrimaryColoursComeOutWithinThreeOfTheirValues)
{
    const struct
    {
        const char* name;
        // Luma runs from 16 to 235 and chroma is centred on 128, so grey is (126 - 16) * 255 /
        // 219, about 128.
        quint8 y, u, v;
        int red, green, blue;
    } rows[] = {{"red", 81, 90, 240, 255, 0, 0},       {"green", 145, 54, 34, 0, 255, 0},
                {"blue", 41, 240, 110, 0, 0, 255},     {"white", 235, 128, 128, 255, 255, 255},
                {"black", 16, 128, 128, 0, 0, 0},      {"grey", 126, 128, 128, 128, 128, 128}};
    for (const auto& row : rows) {
        const webrtc::VideoFrame frame = Probe::Frame(8, 6, row.y, row.u, row.v);
        QImage image(8, 6, QImage::Format_RGB32);
        ASSERT_TRUE(C_TVideoFrameConverter::ToARGB(frame, image.bits(), image.bytesPerLine())) << row.name;
        // The first pixel, the last one of the 8 by 6 image and one inside it.
        for (const QPoint& at : {QPoint(0, 0), QPoint(7, 5), QPoint(3, 2)})
            EXPECT_TRUE(Near(image.pixel(at), row.red, row.green, row.blue))
                << row.name << ": " << qRed(image.pixel(at)) << "," << qGreen(image.pixel(at)) << ","
                << qBlue(image.pixel(at));
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255) << row.name;
    }
}

// Rows go stride bytes apart, and the bytes between a row's end and the next row stay.
TEST(VideoFrameConverter, RowsFollowTheStrideAndOddSizesConvertWhole)
{
    const QSize sizes[] = {{1, 1}, {3, 3}, {5, 2}, {17, 9}};
    for (const QSize& size : sizes) {
        // Twelve spare bytes follow the pixels of a row: a width of 1 gives a stride of 16, a
        // width of 17 gives 80.
        const int stride = size.width() * 4 + 12;
        // The 0xAB fill marks bytes nobody wrote. The extra 16 bytes lie past the last row, so an
        // overrun shows there without leaving the vector.
        std::vector<quint8> buffer(size_t(stride) * size.height() + 16, 0xAB);
        ASSERT_TRUE(C_TVideoFrameConverter::ToARGB(Probe::Frame(size.width(), size.height(), 81, 90, 240), buffer.data(),
                                                   stride));
        // This QImage constructor wraps the buffer without copying, so the buffer has to outlive
        // the view. The last pixel is the one an odd size would lose if chroma were rounded down.
        const QImage view(buffer.data(), size.width(), size.height(), stride, QImage::Format_RGB32);
        EXPECT_TRUE(Near(view.pixel(size.width() - 1, size.height() - 1), 255, 0, 0)) << size.width();
        for (int row = 0; row < size.height(); ++row)
            for (int gap = size.width() * 4; gap < stride; ++gap)
                EXPECT_EQ(buffer[size_t(row) * stride + gap], 0xAB) << size.width() << " row " << row;
        EXPECT_EQ(buffer[buffer.size() - 1], 0xAB);
    }
}

TEST(VideoFrameConverter, AFrameOfAnotherBufferKindIsTakenAsI420)
{
    rtc::scoped_refptr<webrtc::NV12Buffer> nv12 = webrtc::NV12Buffer::Create(4, 4);
    memset(nv12->MutableDataY(), 41, size_t(nv12->StrideY()) * 4);
    // NV12 keeps U and V interleaved in one plane at half height, so 4 luma rows need 2 chroma
    // rows: U goes to even bytes, V to odd ones. The values are the blue of the colour table
    // above.
    for (int i = 0; i < nv12->StrideUV() * 2; i += 2) {
        nv12->MutableDataUV()[i] = 240;
        nv12->MutableDataUV()[i + 1] = 110;
    }
    const webrtc::VideoFrame frame = webrtc::VideoFrame::Builder().set_video_frame_buffer(nv12).build();
    QImage image(4, 4, QImage::Format_RGB32);
    ASSERT_TRUE(C_TVideoFrameConverter::ToARGB(frame, image.bits(), image.bytesPerLine()));
    EXPECT_TRUE(Near(image.pixel(2, 2), 0, 0, 255));
}

TEST(VideoFrameConverter, RefusedCallsLeaveTheBufferAlone)
{
    const webrtc::VideoFrame frame = Probe::Frame(4, 4, 81, 90, 240);
    // Four rows of 4 pixels at 4 bytes make 64 bytes. The smallest stride is therefore 16, and 15
    // is one byte short.
    std::vector<quint8> buffer(4 * 4 * 4, 0xAB);
    EXPECT_FALSE(C_TVideoFrameConverter::ToARGB(frame, nullptr, 16));
    EXPECT_FALSE(C_TVideoFrameConverter::ToARGB(frame, buffer.data(), 15)) << "stride below 4 × width";
    EXPECT_FALSE(C_TVideoFrameConverter::ToARGB(frame, buffer.data(), -16));
    for (quint8 byte : buffer) ASSERT_EQ(byte, 0xAB);
}

}  // namespace
