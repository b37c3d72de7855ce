#include "qtqrcode.h"
#include "qtqrcodepainter.h"
#include "tqrreadback.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings the client encodes with: 8-bit, smallest version, level L, case kept.
QtQrCode QrClientCode(const QByteArray& data, QtQrCode::ErrorCorrectionLevel level = QtQrCode::ErrorCorrectionLevelL)
{
    return QtQrCode(data, 0, QtQrCode::EncodeMode8Bit, 0, true, level);
}

QImage QrClientPicture(const QtQrCode& code, int size)
{
    return QtQrCodePainter(1.0, QBrush(Qt::white), QBrush(Qt::black)).ToImage(code, size);
}

} // namespace

TEST(QtQrCode, PicturesReadBackAsTheirText)
{
    const QByteArray hundred = QByteArray("0123456789abcdefghijKLMNOPQRST-_.:/?&=+").repeated(3).left(100);
    const QByteArray utf8 = QStringLiteral("Grüße, ça va? \u65e5\u672c\u8a9e \u20ac").toUtf8();
    struct S_TCase
    {
        const char* what;
        QByteArray text;
        int size;
    } cases[] = {
        {"one letter", "x", 200},
        {"a hundred characters", hundred, 400},
        {"UTF-8 text", utf8, 300},
        {"letter case kept", "AbC def GHI", 200},
        {"odd size, modules of fractional width", "x", 97},
    };
    for (const S_TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QtQrCode code = QrClientCode(c.text);
        ASSERT_FALSE(code.IsNull());
        const QImage image = QrClientPicture(code, c.size);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_EQ(TestSupport::QrReadBack(image), c.text);
    }
}

TEST(QtQrCode, NullWhenNothingCanBeMade)
{
    struct S_TCase
    {
        const char* what;
        QtQrCode code;
        int size;
    } cases[] = {
        {"3000 bytes, beyond version 40 at level L", QrClientCode(QByteArray(3000, 'a')), 200},
        {"no text", QrClientCode(QByteArray()), 200},
        {"size 0", QrClientCode("x"), 0},
        {"negative size", QrClientCode("x"), -5},
        {"version beyond 40", QtQrCode("x", 41, QtQrCode::EncodeMode8Bit, 0, true, QtQrCode::ErrorCorrectionLevelL), 200},
        {"negative version", QtQrCode("x", -1, QtQrCode::EncodeMode8Bit, 0, true, QtQrCode::ErrorCorrectionLevelL), 200},
    };
    for (const S_TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(QrClientPicture(c.code, c.size).isNull());
    }
    EXPECT_TRUE(QrClientCode(QByteArray(3000, 'a')).IsNull());
    EXPECT_EQ(QrClientCode(QByteArray(3000, 'a')).GetWidth(), 0);
    // The most the symbol holds in one 8-bit segment at level L still fits.
    EXPECT_EQ(QrClientCode(QByteArray(2953, 'a')).GetVersion(), 40);
    EXPECT_TRUE(QrClientCode(QByteArray(2954, 'a')).IsNull());
    // A negative margin has no picture.
    EXPECT_TRUE(QtQrCodePainter(-1.0, QBrush(Qt::white), QBrush(Qt::black)).ToImage(QrClientCode("x"), 200).isNull());
}

TEST(QtQrCode, SymbolFollowsVersionAndLevel)
{
    const QtQrCode smallest = QrClientCode("x");
    EXPECT_EQ(smallest.GetVersion(), 1);
    EXPECT_EQ(smallest.GetWidth(), 21);
    // The top-left finder: a dark ring of 7 modules, a light ring, a dark 3 × 3 centre.
    EXPECT_TRUE(smallest.IsDark(0, 0));
    EXPECT_TRUE(smallest.IsDark(6, 6));
    EXPECT_FALSE(smallest.IsDark(1, 1));
    EXPECT_TRUE(smallest.IsDark(3, 3));
    EXPECT_FALSE(smallest.IsDark(7, 0));
    EXPECT_FALSE(smallest.IsDark(-1, 0));
    EXPECT_FALSE(smallest.IsDark(0, 21));

    // A version asked for is the least one given.
    const QtQrCode ten("x", 10, QtQrCode::EncodeMode8Bit, 0, true, QtQrCode::ErrorCorrectionLevelL);
    EXPECT_EQ(ten.GetVersion(), 10);
    EXPECT_EQ(ten.GetWidth(), 57);
    EXPECT_EQ(TestSupport::QrReadBack(QrClientPicture(ten, 300)), "x");

    // More correction needs a larger symbol for the same text, which still reads back.
    const QByteArray text(100, 'q');
    const QtQrCode low = QrClientCode(text, QtQrCode::ErrorCorrectionLevelL);
    const QtQrCode high = QrClientCode(text, QtQrCode::ErrorCorrectionLevelH);
    EXPECT_LT(low.GetVersion(), high.GetVersion());
    EXPECT_EQ(TestSupport::QrReadBack(QrClientPicture(high, 400)), text);

    // The proportion changes nothing.
    const QtQrCode proportioned("x", 0, QtQrCode::EncodeMode8Bit, 7, true, QtQrCode::ErrorCorrectionLevelL);
    EXPECT_EQ(QrClientPicture(proportioned, 200), QrClientPicture(smallest, 200));
}

TEST(QtQrCode, MixedModeFoldsCaseOnlyWhenAsked)
{
    const QtQrCode folded("abc123", 0, QtQrCode::EncodeModeMixed, 0, false, QtQrCode::ErrorCorrectionLevelL);
    const QtQrCode kept("abc123", 0, QtQrCode::EncodeModeMixed, 0, true, QtQrCode::ErrorCorrectionLevelL);
    EXPECT_EQ(TestSupport::QrReadBack(QrClientPicture(folded, 200)), "ABC123");
    EXPECT_EQ(TestSupport::QrReadBack(QrClientPicture(kept, 200)), "abc123");
    // 8-bit mode keeps every byte whatever the flag says.
    const QtQrCode bytes("abc123", 0, QtQrCode::EncodeMode8Bit, 0, false, QtQrCode::ErrorCorrectionLevelL);
    EXPECT_EQ(TestSupport::QrReadBack(QrClientPicture(bytes, 200)), "abc123");
}

TEST(QtQrCode, ModulesAndQuietZone)
{
    const QtQrCode code = QrClientCode("x");
    ASSERT_EQ(code.GetWidth(), 21);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    // Sizes where a module is 10 pixels, and where it is 200 / 23 of a pixel.
    for (const int size : {230, 200, 61})
    {
        SCOPED_TRACE(size);
        const QImage image = QrClientPicture(code, size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        const double module = size / 23.0;
        const int zone = qRound(module); // one module on each side
        // Two colours only: nothing antialiased.
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_EQ(colours, (QSet<QRgb>{white, black}));
        // The quiet zone is white all round.
        for (int i = 0; i < size; ++i)
            for (int d = 0; d < zone; ++d)
            {
                ASSERT_EQ(image.pixel(i, d), white) << i << "," << d;
                ASSERT_EQ(image.pixel(i, size - 1 - d), white) << i << "," << size - 1 - d;
                ASSERT_EQ(image.pixel(d, i), white) << d << "," << i;
                ASSERT_EQ(image.pixel(size - 1 - d, i), white) << size - 1 - d << "," << i;
            }
        // Every module's centre has the module's colour.
        for (int my = 0; my < 21; ++my)
            for (int mx = 0; mx < 21; ++mx)
            {
                const int px = int((1 + mx + 0.5) * module), py = int((1 + my + 0.5) * module);
                ASSERT_EQ(image.pixel(px, py), code.IsDark(mx, my) ? black : white) << mx << "," << my;
            }
        // The finder's dark ring starts right after the quiet zone.
        EXPECT_EQ(image.pixel(zone, zone), black);
        EXPECT_EQ(image.pixel(zone - 1, zone), white);
    }
    // At 10 pixels a module, each module is a whole 10 × 10 block.
    const QImage exact = QrClientPicture(code, 230).convertToFormat(QImage::Format_ARGB32);
    for (int my = 0; my < 21; ++my)
        for (int mx = 0; mx < 21; ++mx)
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx)
                    ASSERT_EQ(exact.pixel(10 + mx * 10 + dx, 10 + my * 10 + dy), code.IsDark(mx, my) ? black : white);
}
