// Image streams between users: the producer sends changed 64 × 64 tiles or whole pictures,
// one change per grant of the servers; receivers recompose them into the stream's picture.
// Producers run on a thread of their own, as the screen capture does.
#include "c_tdllremotecontrol.h"
#include "c_tfilesequencerclient.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestreamimageprovider.h"
#include "s_tasktexture.h"
#include "s_tdispatchmessage.h"
#include "s_treceivetexture.h"
#include "s_tsplittedtexturebuffer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <atomic>
#include <random>
#include <string>
#include <thread>

namespace {
using S_TPart = S_TSplittedTextureBuffer::S_TPart;

// QImage's equality is false when the formats differ, even for matching colours, so both sides of
// a pixel comparison pass through here first.
QImage Argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The picture is taken by value and detaches when painted on, so the caller's copy stays as it was
// and can still serve as the picture before the change.
QImage Paint(QImage image, const QRect& rect, const QColor& colour)
{
    QPainter painter(&image);
    painter.fillRect(rect, colour);
    return image;
}

// The rectangle of tile index in a picture of width × height (64-pixel tiles, column by column).
QRect Tile(int index, int width, int height)
{
    // Integer division counts whole tiles only, so both sides must be at least 64: with a height
    // of 50 rows would be 0, and index / rows a division by zero.
    const int cols = width / 64;
    const int rows = height / 64;
    const int column = index / rows;
    // The last column and row take the remainder. In 300 × 200 there are 4 columns and 3 rows;
    // index 11 is column 3, row 2, which gives (192, 128) and a size of 64 + 44 by 64 + 8, so 108
    // × 72.
    const int row = index % rows;
    return QRect(column * 64, row * 64, column == cols - 1 ? 64 + width % 64 : 64,
                 row == rows - 1 ? 64 + height % 64 : 64);
}

// Format and index are not checked here, so rows can carry values the receiver must refuse. Format
// 2 goes with PNG data below; 0, 3 and 255 are expected to be reported as unknown.
S_TPart Part(quint8 format, quint16 index, const QByteArray& data)
{
    S_TPart part;
    part.m_format = format;
    part.m_index = index;
    part.m_data = data;
    return part;
}

// PNG is lossless, so a receiver that applies this part shows exactly the given colour and a test
// can compare single pixels.
QByteArray PngOf(int width, int height, const QColor& colour = Qt::red)
{
    return ResourceTestFiles::Encode(ResourceTestFiles::Filled(width, height, colour), "PNG");
}
}  // namespace

// Plays both ends of a stream in one process. Push hands a picture to the provider for m_stream,
// the world records the messages sent, and Feed gives them back under the id of m_remote, so the
// receiving side works on what the producing side really built. Grant and Ask stand for the
// messages that let the producer send again or make it repeat its picture.
class ImageStreams : public C_TResourceManagerWorld
{
protected:
    // The base world must be up before resources are made. ClearSent and Log come last, so that
    // messages and log lines from the setup do not count in a test.
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        Join(5, 0);
        m_stream = NewStream();
        m_remote = NewStream();
        ASSERT_NE(m_stream, 0u);
        ASSERT_NE(m_remote, 0u);
        ClearSent();
        Log();
    }

    // An id of 0 means that no resource was made: SetUp asserts against it, and Push and Grant are
    // free to use 0 for "the default stream".
    quint32 NewStream() { return m_resources->CreateResource(7, 4, QString(), QString(), true, false, 1, 0); }
    C_TResourceStreamImageProvider* Streams() const { return m_resources->GetImageStreamProvider(); }
    // Null when the id maps to something other than an image stream. Shown checks for that; tests
    // that use the result directly must pass the id of a live stream.
    C_TResourceImageStream* Stream(quint32 id) const
    {
        return dynamic_cast<C_TResourceImageStream*>(m_resources->GetMappedResource(id));
    }

    // Pushes from a producer thread, then lets the GUI thread send what was queued for it.
    bool Push(const QImage& image, bool force = false, quint32 id = 0, QSize* used = nullptr)
    {
        // The thread writes these through references, and they are read only after join, so no
        // lock is needed. The sizes start at -1, which tells a call that left them alone from one
        // that reported a size.
        bool result = false;
        int width = -1;
        int height = -1;
        std::thread producer([&] { result = Streams()->PushFrame(id ? id : m_stream, image, width, height, force); });
        producer.join();
        QCoreApplication::sendPostedEvents();
        if (used) *used = QSize(width, height);
        return result;
    }
    // Adds no picture by itself: it only lets a later changed Push through, and that picture uses
    // the grant up.
    void Grant(quint32 id = 0)
    {
        S_TReceiveTexture grant;
        grant.m_resID = id ? id : m_stream;
        Streams()->ReceiveMessage(&grant);
    }
    // Passes the id on as it is, so Ask(0) really asks for 0, unlike Grant and Push, where 0
    // stands for m_stream.
    void Ask(quint32 id)
    {
        S_TAskTexture ask;
        ask.m_resID = id;
        ask.m_fullRes = false;
        Streams()->ReceiveMessage(&ask);
    }
    // The pictures sent on channel 4, in order.
    QList<S_TSplittedTextureBuffer*> Pictures()
    {
        QList<S_TSplittedTextureBuffer*> out;
        // The cast relies on Sent having filtered by the same type constant.
        for (S_TMessage* m : Sent(TChannel::kFile, S_TSplittedTextureBuffer::kType))
            out << static_cast<S_TSplittedTextureBuffer*>(m);
        return out;
    }
    // A picture as a receiver gets it, for the stream id.
    void Feed(const S_TSplittedTextureBuffer& picture, quint32 id)
    {
        // The id is changed on a copy, so the recorded message keeps the producer's id and can be
        // inspected or fed again.
        S_TSplittedTextureBuffer copy;
        picture.CopyTo(&copy);
        copy.m_resID = id;
        Streams()->ReceiveMessage(&copy);
    }
    // Builds a message by hand for shapes a producer would not send. The sizes are narrowed to 16
    // bits, so 65535 is the largest that arrives unchanged.
    void Feed(quint32 id, int width, int height, int splitSize, const QVector<S_TPart>& parts)
    {
        S_TSplittedTextureBuffer message;
        message.m_resID = id;
        message.m_width = quint16(width);
        message.m_height = quint16(height);
        message.m_splitSize = quint16(splitSize);
        message.m_parts = parts;
        Streams()->ReceiveMessage(&message);
    }
    // What the stream shows (GUI thread).
    QImage Shown(quint32 id)
    {
        // A null image stands for both "no such stream" and "nothing shown yet"; callers that need
        // a picture assert its size.
        C_TResourceImageStream* stream = Stream(id);
        if (!stream || !stream->GetTexture()) return QImage();
        return Argb(stream->TakeSnapshot());
    }
    // Counts only requests that Ask could have made, with m_fullRes false, and only for this id.
    // The count runs from the last ClearSent.
    int AskTextures(quint32 id)
    {
        int count = 0;
        for (S_TMessage* m : Sent(TChannel::kFile, S_TAskTexture::kType)) {
            const auto* ask = static_cast<S_TAskTexture*>(m);
            if (ask->m_resID == id && !ask->m_fullRes) ++count;
        }
        return count;
    }

    quint32 m_stream = 0;  // produced here
    quint32 m_remote = 0;  // received here
};

// The pair 5131 and 5132 encloses the estimate of 5131.88, so rounding it either way would fail
// one of the rows. A width or height of 0 must count as exceeding even the largest 32-bit size.
TEST(ImageStreamEstimate, JpgSizeEstimateAgainstTheGivenSize)
{
    struct Row
    {
        int quality;
        quint32 width, height, size;
        bool exceeds;
    };
    // 64 × 64 at 80 estimates 5131.88 bytes.
    const Row rows[] = {{80, 64, 64, 5131, true}, {80, 64, 64, 5132, false}, {80, 0, 64, 0xFFFFFFFFu, true},
                        {80, 64, 0, 0xFFFFFFFFu, true}, {80, 1920, 1080, 6000000, false}};
    for (const Row& r : rows)
        EXPECT_EQ(EstimatedImageSizeExceeds(r.quality, r.width, r.height, r.size), r.exceeds)
            << r.width << "x" << r.height << " " << r.size;
}

// The id of 0 after construction matters to the dispatch test further down, which expects a "0"
// message to notify without any SetId. The trace is cleared before Notify so that the list can be
// compared whole.
TEST(DllRemoteControl, HoldsItsIdAndRecordsNotify)
{
    C_TDllRemoteControl control;
    EXPECT_TRUE(control.HasId(0)) << "0 after construction";
    control.SetId(12);
    EXPECT_TRUE(control.HasId(12));
    EXPECT_FALSE(control.HasId(0));
    control.Reset();
    EXPECT_TRUE(control.HasId(0));
    TestSupport::TraceClear();
    control.Notify();
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TDllRemoteControl::Notify(0)")});
}

// ---- producer --------------------------------------------------------------------------------

TEST_F(ImageStreams, FirstPictureGoesWholeThenEachChangeWaitsForAGrant)
{
    // The very first picture has nothing to be compared with and needs no grant; later unforced
    // ones need both a change and a grant.
    const QImage first = ResourceTestFiles::Filled(1920, 1080, Qt::white);
    EXPECT_FALSE(Streams()->HasResource(m_stream));
    EXPECT_TRUE(Push(first));
    ASSERT_EQ(Pictures().size(), 1);
    const S_TSplittedTextureBuffer* whole = Pictures().first();
    EXPECT_EQ(whole->m_resID, m_stream);
    EXPECT_EQ(whole->m_width, 1920);
    EXPECT_EQ(whole->m_height, 1080);
    // A split size equal to the picture's width marks a whole picture with one part at index 0;
    // tile messages carry 64 here.
    EXPECT_EQ(whole->m_splitSize, 1920);
    ASSERT_EQ(whole->m_parts.size(), 1);
    EXPECT_EQ(whole->m_parts[0].m_format, C_TResourceStreamImageProvider::kFormatJpg);
    EXPECT_EQ(whole->m_parts[0].m_index, 0);
    EXPECT_TRUE(Streams()->HasResource(m_stream));
    EXPECT_TRUE(Stream(m_stream)->IsInUse());
    // TakeParts also empties the list, which is why the dropped picture below can be checked by
    // finding it empty.
    EXPECT_EQ(Stream(m_stream)->TakeParts(), QList<QRect>{QRect(0, 0, 1920, 1080)}) << "shown locally";

    // The black square runs from 70 to 79 on both axes, so it stays inside the tile that covers 64
    // to 127 and only one tile may be sent.
    const QImage second = Paint(first, QRect(70, 70, 10, 10), Qt::black);
    EXPECT_TRUE(Push(second));
    EXPECT_EQ(Pictures().size(), 1) << "no grant yet: dropped";
    EXPECT_TRUE(Stream(m_stream)->TakeParts().isEmpty());

    Grant();
    // The dropped second picture must not have become the reference: pushing the first again still
    // counts as unchanged, and the grant is left for the next real change.
    EXPECT_TRUE(Push(first));
    EXPECT_EQ(Pictures().size(), 1) << "unchanged: nothing sent";
    // The grant stayed; the quarter sampled per picture finds the change within four.
    for (int i = 0; i < 4 && Pictures().size() == 1; ++i) Push(second);
    ASSERT_EQ(Pictures().size(), 2);
    const S_TSplittedTextureBuffer* tiles = Pictures()[1];
    EXPECT_EQ(tiles->m_splitSize, 64);
    ASSERT_EQ(tiles->m_parts.size(), 1);
    // Tiles are numbered down the columns. 1080 / 64 gives 16 rows, so column 1, row 1 has index
    // 17.
    EXPECT_EQ(tiles->m_parts[0].m_index, 1 * 16 + 1);
    EXPECT_EQ(Stream(m_stream)->TakeParts(), QList<QRect>{QRect(64, 64, 64, 64)});

    Push(Paint(second, QRect(0, 0, 64, 64), Qt::black));
    EXPECT_EQ(Pictures().size(), 2) << "the grant went with the picture";
    EXPECT_EQ(Push(first, false, 999999), false) << "no resource";
}

TEST_F(ImageStreams, ChangedTilesOrTheWholePicture)
{
    // Each row pushes a white picture and then a changed one, and describes the second message.
    struct Row
    {
        const char* what;
        QSize size;
        int changedTiles;   // tiles 0 .. n-1 changed whole; -1: the rectangle below
        QRect changed;
        int splitSize;      // of the message sent
        int parts;
    };
    // 1920 × 1080 has 30 × 16 = 480 tiles. 158 of them are 32.9 % and still go as tiles, 159 are
    // 33.1 % and go whole. A picture 64 wide cannot go as tiles, since a split size of 64 would
    // equal its width and read as a whole picture.
    const Row rows[] = {
        {"159 of 480 tiles", {1920, 1080}, 159, {}, 1920, 1},
        {"158 of 480 tiles", {1920, 1080}, 158, {}, 64, 158},
        {"100 x 100 is one tile", {100, 100}, -1, {10, 10, 50, 40}, 100, 1},
        {"50 x 40 has no whole tile", {50, 40}, -1, {0, 0, 2, 2}, 50, 1},
        {"64 wide goes whole", {64, 256}, -1, {0, 0, 64, 64}, 64, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh stream for each row has no reference and no leftover grant, so the base picture
        // goes out at once as message 0 and the changed one as message 1.
        const quint32 id = NewStream();
        ClearSent();
        const QImage base = ResourceTestFiles::Filled(r.size.width(), r.size.height(), Qt::white);
        QImage changed = base;
        if (r.changedTiles >= 0)
            for (int i = 0; i < r.changedTiles; ++i)
                changed = Paint(changed, Tile(i, r.size.width(), r.size.height()), Qt::blue);
        else
            changed = Paint(changed, r.changed, Qt::blue);
        Push(base, false, id);
        Grant(id);
        Push(changed, false, id);
        ASSERT_EQ(Pictures().size(), 2);
        const S_TSplittedTextureBuffer* sent = Pictures()[1];
        EXPECT_EQ(sent->m_splitSize, r.splitSize);
        ASSERT_EQ(sent->m_parts.size(), r.parts);
        // Only the row with 158 parts has tiles to look into; the others sent a single whole
        // picture.
        if (r.parts != 158) continue;
        for (int i = 0; i < r.parts; ++i) EXPECT_EQ(sent->m_parts[i].m_index, i) << "index order";
        // The last row takes the 56 pixels below the last whole row: 120 high.
        QImage last;
        // Index 15 is the bottom tile of column 0. 1080 is 16 × 64 + 56, so that tile is 64 + 56 =
        // 120 high.
        ASSERT_TRUE(last.loadFromData(sent->m_parts[15].m_data));
        EXPECT_EQ(last.size(), QSize(64, 120));
    }
}

TEST_F(ImageStreams, LargePicturesAreScaledDown)
{
    QSize used;
    EXPECT_TRUE(Push(ResourceTestFiles::Filled(5000, 3000, Qt::green), false, 0, &used));
    // The width is brought to 4096 and the height follows: 3000 × 4096 / 5000 = 2457.6, cut to
    // 2457. The caller gets this size back through the width and height it passed.
    EXPECT_EQ(used, QSize(4096, 2457));
    ASSERT_EQ(Pictures().size(), 1);
    EXPECT_EQ(Pictures()[0]->m_width, 4096);
    EXPECT_EQ(Pictures()[0]->m_height, 2457);
    QImage decoded;
    // Decoding the part shows that the pixels were scaled too, not just the sizes in the message.
    ASSERT_TRUE(decoded.loadFromData(Pictures()[0]->m_parts[0].m_data));
    EXPECT_EQ(decoded.size(), QSize(4096, 2457));
}

TEST_F(ImageStreams, NoiseTurnsToLowColourAfterTenWholePictures)
{
    // A channel of 4 bits widens to 8 as v × 17, so 15 becomes 255. One pixel off that grid is
    // enough to show full colour.
    auto multiplesOf17 = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) % 17 || qGreen(p) % 17 || qBlue(p) % 17) return false;
            }
        return true;
    };
    // This picture goes out without a grant and lies outside the count of i, so the change at i ==
    // 11 falls on the twelfth message in all.
    Push(ResourceTestFiles::Noise(256, 192, 100));
    for (quint32 i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        Grant();
        // A new seed each time changes the noise all over, which keeps the producer sending whole
        // pictures instead of tiles.
        Push(ResourceTestFiles::Noise(256, 192, 100 + i));
        ASSERT_EQ(Pictures().size(), int(i) + 1);
        const S_TSplittedTextureBuffer* sent = Pictures().last();
        EXPECT_EQ(sent->m_splitSize, 256) << "whole";
        ASSERT_EQ(sent->m_parts.size(), 1);
        EXPECT_EQ(sent->m_parts[0].m_format, C_TResourceStreamImageProvider::kFormatJpg);
        // Reads the producer's own stream, not the message: JPEG is lossy and its decoded pixels
        // would not keep exact multiples of 17.
        EXPECT_EQ(multiplesOf17(Shown(m_stream)), i == 11) << "RGB444 from the eleventh";
    }
}

TEST_F(ImageStreams, ForcedPicturesGoWholeWithoutGrants)
{
    QImage picture = ResourceTestFiles::Filled(200, 150, Qt::white);
    for (int i = 0; i < 3; ++i) {
        // Red goes 0, 40, 80, so each picture differs from the last in one corner tile. Unforced,
        // the second and third would have been dropped for want of a grant.
        picture = Paint(picture, QRect(0, 0, 10, 10), QColor(i * 40, 0, 0));
        EXPECT_TRUE(Push(picture, true));
    }
    ASSERT_EQ(Pictures().size(), 3);
    for (const S_TSplittedTextureBuffer* sent : Pictures()) {
        EXPECT_EQ(sent->m_splitSize, 200);
        EXPECT_EQ(sent->m_parts[0].m_format, C_TResourceStreamImageProvider::kFormatJpg);
    }
}

TEST_F(ImageStreams, AskTextureIsAnsweredWhereTheStreamIsProduced)
{
    Push(ResourceTestFiles::Filled(128, 128, Qt::white));
    // Gives m_remote a reference picture without making it a stream produced here, so the refusals
    // below cannot be put down to a missing picture.
    Feed(*Pictures().first(), m_remote);
    ASSERT_TRUE(Streams()->HasResource(m_remote)) << "received here";
    ClearSent();
    Ask(m_remote);
    Ask(999999);
    Ask(0);
    EXPECT_TRUE(Pictures().isEmpty()) << "not produced here";
    Ask(m_stream);
    ASSERT_EQ(Pictures().size(), 1);
    EXPECT_EQ(Pictures()[0]->m_splitSize, 128);
    // A grant for a stream not produced here is not kept.
    Grant(m_remote);
    // m_remote already has a reference, so this is not a first picture and would need a grant. The
    // count stays at the one answer given to Ask(m_stream).
    Push(Paint(ResourceTestFiles::Filled(128, 128, Qt::white), QRect(0, 0, 64, 64), Qt::red), false, m_remote);
    EXPECT_EQ(Pictures().size(), 1) << "that grant was not kept";
    // Removing the resource drops the reference, and with it the picture an ask would be answered
    // with.
    Streams()->RemoveResource(m_stream);
    EXPECT_FALSE(Streams()->HasResource(m_stream));
    ClearSent();
    Ask(m_stream);
    EXPECT_TRUE(Pictures().isEmpty()) << "no reference any more";
}

// ---- receiver --------------------------------------------------------------------------------

TEST_F(ImageStreams, ReceiversRecomposeTheProducersPixels)
{
    // Flat colours: the tiles travel as PNG, so the pixels must match exactly.
    QImage picture = ResourceTestFiles::Filled(300, 200, Qt::white);
    Push(picture);
    Feed(*Pictures()[0], m_remote);
    EXPECT_EQ(Stream(m_remote)->TakeParts(), QList<QRect>{QRect(0, 0, 300, 200)});
    EXPECT_EQ(Stream(m_remote)->GetWidth(), 300);
    Grant();
    // Both rectangles match tile borders in the 4 × 3 grid: index 0, and column 3, row 2, which is
    // 3 × 3 + 2 = 11 and reaches the picture's right and bottom edges.
    picture = Paint(Paint(picture, QRect(0, 0, 64, 64), Qt::red), QRect(192, 128, 108, 72), QColor(0, 128, 255));
    // One push may miss the change, as only a quarter is sampled each time. The loop ends as soon
    // as the tiles are out.
    for (int i = 0; i < 4 && Pictures().size() == 1; ++i) Push(picture);
    ASSERT_EQ(Pictures().size(), 2);
    const S_TSplittedTextureBuffer* tiles = Pictures()[1];
    ASSERT_EQ(tiles->m_parts.size(), 2);
    EXPECT_EQ(tiles->m_parts[0].m_index, 0);
    EXPECT_EQ(tiles->m_parts[1].m_index, 11);
    EXPECT_EQ(tiles->m_parts[1].m_format, C_TResourceStreamImageProvider::kFormatPng);
    Feed(*tiles, m_remote);
    EXPECT_EQ(Stream(m_remote)->TakeParts(), (QList<QRect>{QRect(0, 0, 64, 64), QRect(192, 128, 108, 72)}));
    for (const QRect& rect : {QRect(0, 0, 64, 64), QRect(192, 128, 108, 72)})
        EXPECT_EQ(Shown(m_remote).copy(rect), Argb(picture).copy(rect));
    EXPECT_EQ(AskTextures(m_remote), 0);
}

TEST_F(ImageStreams, TileUpdatesWithoutAReferenceAskForTheWholePicture)
{
    // The split size 64 is below the width 128, so this is a tile update, and there is no picture
    // yet to paint it on. The receiver logs the line and sends one request instead of showing a
    // lone tile.
    Feed(m_remote, 128, 128, 64, {Part(2, 0, PngOf(64, 64))});
    EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR C_TResourceStreamImageProvider::Ret_TextureBuffer() > invalide "
                                                "texture size for recomposistion")});
    EXPECT_EQ(AskTextures(m_remote), 1);
    // Split size and width are equal, so this whole picture becomes the reference the next message
    // is measured against.
    Feed(m_remote, 128, 128, 128, {Part(2, 0, PngOf(128, 128, Qt::white))});
    ASSERT_TRUE(Streams()->HasResource(m_remote));
    ClearSent();
    Feed(m_remote, 192, 128, 64, {Part(2, 0, PngOf(64, 64))});
    EXPECT_EQ(AskTextures(m_remote), 1) << "a reference of another size";
}

// Peer data: every row is refused or applied in part with its line, and nothing crashes.
TEST_F(ImageStreams, BadSplittedTextureBuffers)
{
    const QString ret = QStringLiteral("ERROR C_TResourceStreamImageProvider::Ret_TextureBuffer() > ");
    const QString res = QStringLiteral(" resId : ") + QString::number(m_remote);
    const QString badSize = ret + QStringLiteral("invalid texture size") + res;
    // The refused index is part of the line, so a row with several bad parts expects one line for
    // each, in the order of the parts.
    auto tile = [&](int index) { return ret + QStringLiteral("invalid tile %1").arg(index) + res; };
    struct Row
    {
        const char* what;
        int width, height, splitSize;
        QVector<S_TPart> parts;
        QStringList lines;
        bool paintsTile0;  // tile 0 of the 128 × 128 reference turns red
    };
    const QByteArray red = PngOf(64, 64);
    // At 128 × 128 with split size 64 the grid is 2 × 2 and valid indices are 0 to 3, so 4 is the
    // first one refused. A split size of 200 leaves 128 / 200 = 0 columns and no valid index at
    // all. With split size 1, tile 0 is the single pixel (0, 0), which the probe at (10, 10) does
    // not see. Where a good part follows a bad one, it must still be painted.
    const Row rows[] = {
        {"splitSize 0", 128, 128, 0, {Part(2, 0, red)}, {tile(0)}, false},
        {"no column", 128, 128, 200, {Part(2, 0, red), Part(2, 1, red)}, {tile(0), tile(1)}, false},
        {"splitSize 1", 128, 128, 1, {Part(2, 0, PngOf(1, 1))}, {}, false},
        {"count 0", 128, 128, 64, {}, {}, false},
        {"index at the grid's end", 128, 128, 64, {Part(2, 4, red), Part(2, 0, red)}, {tile(4)}, true},
        {"index 0xFFFF", 128, 128, 64, {Part(2, 0xFFFF, red)}, {tile(0xFFFF)}, false},
        {"format 0", 128, 128, 64, {Part(0, 1, red), Part(2, 0, red)},
         {ret + QStringLiteral("unknown texture format 0 at index 1") + res}, true},
        {"format 255", 128, 128, 64, {Part(255, 0, red)},
         {ret + QStringLiteral("unknown texture format 255 at index 0") + res}, false},
        {"undecodable tile", 128, 128, 64, {Part(2, 0, QByteArray("not a picture")), Part(1, 0, QByteArray())},
         {badSize, badSize}, false},
        {"tile larger than the picture", 128, 128, 64, {Part(2, 0, ResourceTestFiles::CraftedPngHeader(65535, 65535))},
         {badSize}, false},
        {"size 0", 0, 0, 0, {Part(2, 0, red)}, {badSize}, false},
        {"size 4097", 4097, 64, 64, {Part(2, 0, red)}, {badSize}, false},
        {"size 65535", 65535, 65535, 65535, {Part(2, 0, ResourceTestFiles::CraftedPngHeader(65535, 65535))},
         {badSize}, false},
        {"whole picture, header of another size", 128, 128, 128, {Part(2, 0, PngOf(10, 10))}, {badSize}, false},
        {"whole picture, format 3", 128, 128, 128, {Part(3, 0, PngOf(128, 128))},
         {ret + QStringLiteral("unknown texture format 3") + res}, false},
        {"whole picture of two parts", 128, 128, 128, {Part(2, 0, PngOf(128, 128)), Part(2, 0, PngOf(128, 128))},
         {ret + QStringLiteral("Invalid message - should be full image texture and texture count is 2") + res}, false},
        {"whole picture of no part", 128, 128, 128, {},
         {ret + QStringLiteral("Invalid message - should be full image texture and texture count is 0") + res}, false},
    };
    const QImage white = ResourceTestFiles::Filled(128, 128, Qt::white);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh white reference before each row keeps a tile painted by one row from showing in
        // the next. Its changed parts and log lines are then taken away, so that only the row's
        // own lines are compared.
        Feed(m_remote, 128, 128, 128, {Part(2, 0, ResourceTestFiles::Encode(white, "PNG"))});
        Stream(m_remote)->TakeParts();
        Log();
        Feed(m_remote, r.width, r.height, r.splitSize, r.parts);
        EXPECT_EQ(Log(), r.lines);
        const QImage shown = Shown(m_remote);
        ASSERT_EQ(shown.size(), QSize(128, 128)) << "the reference stays";
        // Pixel (10, 10) lies inside tile 0 when tiles are 64 wide, so it alone tells whether that
        // tile was painted.
        EXPECT_EQ(shown.pixel(10, 10), r.paintsTile0 ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
        // Nothing is cleared between rows, so this also covers the rows before: bad data must not
        // make the receiver ask for the picture again.
        EXPECT_EQ(AskTextures(m_remote), 0);
    }
    // Unknown ids and pictures are not streams: ignored.
    Feed(999999, 128, 128, 128, {Part(2, 0, PngOf(128, 128))});
    Feed(1, 128, 128, 128, {Part(2, 0, PngOf(128, 128))});
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_FALSE(Streams()->HasResource(999999));
}

// Valid pictures of a producer, mutated (sizes, split, formats, indices, bytes cut or flipped,
// parts repeated, messages reordered) and fed to a receiver. Bounded in count and time.
TEST_F(ImageStreams, MutatedPicturesNeverBreakTheReceiver)
{
    QImage picture = ResourceTestFiles::Noise(200, 150, 7);
    Push(picture);
    for (int k = 0; k < 6; ++k) {
        Grant();
        // 200 × 150 has 3 × 2 = 6 tiles, so the six passes touch each tile once, tile 5 last.
        picture = Paint(picture, Tile(k % 6, 200, 150), QColor(k * 40, 255 - k * 40, 90));
        Push(picture);
    }
    QList<S_TSplittedTextureBuffer> valid;
    for (const S_TSplittedTextureBuffer* sent : Pictures()) {
        valid.append(S_TSplittedTextureBuffer());
        sent->CopyTo(&valid.last());
    }
    ASSERT_GE(valid.size(), 4);

    constexpr int kRounds = 1500;
    constexpr qint64 kBudgetMs = 15000;
    // The seed is fixed and printed with the round by the trace below, so a failing round can be
    // repeated.
    const quint32 seed = 20261228;
    std::mt19937 random(seed);
    C_TLogFile::GetInstance()->SetEnabled(false);
    QElapsedTimer clock;
    clock.start();
    // Values at the edges: around the tile size (63, 64), the picture's own sides (150, 200), one
    // past the 4096 limit, and the 16-bit maximum.
    const quint16 sizes[] = {0, 1, 63, 64, 150, 200, 4097, 65535};
    int rounds = 0;
    for (; rounds < kRounds && clock.elapsed() < kBudgetMs; ++rounds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << rounds);
        S_TSplittedTextureBuffer m;
        valid[int(random() % valid.size())].CopyTo(&m);
        m.m_resID = m_remote;
        const int mutations = 1 + int(random() % 3);
        for (int i = 0; i < mutations; ++i) {
            // Looked up again for each mutation, because appending or removing parts can move or
            // end the one pointed at. It is null once an earlier mutation has removed the last
            // part.
            S_TPart* part = m.m_parts.isEmpty() ? nullptr : &m.m_parts[int(random() % m.m_parts.size())];
            switch (random() % 9) {
            case 0: m.m_width = sizes[random() % 8]; break;
            case 1: m.m_height = sizes[random() % 8]; break;
            // Half of the time the split size follows the current width, even a mutated one, so
            // that the whole-picture path is reached as often as the tile path.
            case 2: m.m_splitSize = (random() % 2) ? sizes[random() % 8] : m.m_width; break;
            case 3: if (part) part->m_format = quint8(random() % 4); break;
            case 4: if (part) part->m_index = quint16((random() % 2) ? random() % 40 : 0xFFFF); break;
            // The + 1 lets the cut take anything from no byte to all of them, and keeps the
            // modulus above zero for empty data.
            case 5: if (part) part->m_data.chop(int(random() % (part->m_data.size() + 1))); break;
            case 6:
                if (part && !part->m_data.isEmpty())
                    part->m_data.data()[random() % part->m_data.size()] ^= char(1 << (random() % 8));
                break;
            case 7: if (part) m.m_parts.append(*part); break;
            case 8: if (!m.m_parts.isEmpty()) m.m_parts.removeAt(int(random() % m.m_parts.size())); break;
            }
        }
        Streams()->ReceiveMessage(&m);
        const QImage shown = Shown(m_remote);
        // The receiver may have no picture to show, but whatever it shows must respect the 4096
        // limit, however large the sizes in the message were.
        if (!shown.isNull()) {
            ASSERT_LE(shown.width(), 4096);
            ASSERT_LE(shown.height(), 4096);
        }
        Stream(m_remote)->TakeParts();
    }
    C_TLogFile::GetInstance()->SetEnabled(true);
    // The time budget can end the loop early on a slow machine; too few rounds would prove little,
    // so that counts as a failure.
    EXPECT_GT(rounds, 100);
    // Still a receiver: a valid whole picture and its tiles are taken again.
    for (const S_TSplittedTextureBuffer& m : valid) Feed(m, m_remote);
    ASSERT_EQ(Shown(m_remote).size(), QSize(200, 150));
    // Tile 5 is (128, 64, 72, 86), the bottom right one, and was changed last, so its colour is
    // right only if the update was applied over the earlier pictures.
    EXPECT_EQ(Shown(m_remote).copy(Tile(5, 200, 150)), Argb(picture).copy(Tile(5, 200, 150)));
}

TEST_F(ImageStreams, DispatchKindThreeNotifiesTheRemoteControl)
{
    struct Row
    {
        quint8 kind;
        QByteArray buffer;
        int notified;
    };
    // The explicit length keeps the trailing zero byte, which must not spoil the number. "abc" and
    // the empty buffer must not notify, although a failed conversion that yields 0 would match the
    // control's id.
    const Row rows[] = {{3, "0", 1}, {3, QByteArray("0\0", 2), 1}, {3, "12", 0}, {1, "0", 0}, {3, "abc", 0}, {3, "", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.buffer.toStdString() + " kind " + std::to_string(r.kind));
        TestSupport::TraceClear();
        S_TDispatchMessage dispatch;
        dispatch.m_messageID = r.kind;
        dispatch.m_buff = r.buffer;
        Streams()->ReceiveMessage(&dispatch);
        EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TDllRemoteControl::Notify(0)")), r.notified);
    }
    // The same "12" that was ignored above now matches, which shows that the id is compared with
    // the control's current one.
    Streams()->GetRemoteControl()->SetId(12);
    TestSupport::TraceClear();
    S_TDispatchMessage dispatch;
    dispatch.m_messageID = 3;
    dispatch.m_buff = "12";
    Streams()->ReceiveMessage(&dispatch);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TDllRemoteControl::Notify(12)")), 1);
}

// ---- threads ---------------------------------------------------------------------------------

// A producer pushes while the GUI thread grants and asks: every message leaves on the GUI
// thread (the file channel's client asserts it), in the order built, one per grant.
TEST_F(ImageStreams, ProducerThreadAgainstGrantsAndAsks)
{
    C_TFakeChannel channel;
    C_TFileSequencerClient client(&channel);
    // Declared after the channel and the client it refers to, so it is destroyed before them.
    C_TScopedChannel scope(ConcreteServersManager(), TChannel::kFile, &channel, &client);
    auto pictures = [&] {
        QList<const S_TSplittedTextureBuffer*> out;
        for (const S_TMessage* m : channel.m_sent)
            if (m->GetType() == S_TSplittedTextureBuffer::kType) out << static_cast<const S_TSplittedTextureBuffer*>(m);
        return out;
    };
    const QImage white = ResourceTestFiles::Filled(128, 128, Qt::white);
    // Picture k changes tile k % 4 to a colour of its own, so each differs from the last sent.
    auto picture = [&](int k) {
        // Red and green stay at or below 249 and blue is 200. Successive values of k also move to
        // another tile, so the producer always has a change to offer.
        return Paint(white, Tile(k % 4, 128, 128), QColor(k % 250, (k * 7) % 250, 200));
    };
    Log();
    Push(white);
    ASSERT_EQ(pictures().size(), 1);

    constexpr int kGrants = 40;
    int asks = 0;
    {
        // Bounds the waiting loop below, which would spin for ever if a granted picture never
        // came.
        C_TTestWatchdog watchdog(std::chrono::seconds(40), "producer against grants");
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            int w = 0, h = 0;
            for (int k = 1; !stop.load(); ++k) Streams()->PushFrame(m_stream, picture(k), w, h, false);
        });
        for (int g = 0; g < kGrants; ++g) {
            const int before = pictures().size();
            Grant();
            if (g % 5 == 0) {
                Ask(m_stream);
                ++asks;
            }
            // Waiting for the message before the next grant ties each grant to one picture. With g
            // = 0 and one picture before, the grant and the ask make 3; with g = 1 the grant alone
            // makes 4.
            const int expected = before + 1 + (g % 5 == 0 ? 1 : 0);
            while (pictures().size() < expected) QCoreApplication::sendPostedEvents();
        }
        // Stop, join, then send what is still posted: after that no thread can add a message, so
        // the count below is final.
        stop = true;
        producer.join();
        QCoreApplication::sendPostedEvents();
    }
    // Asks happen at g = 0, 5, ... 35, which is 8, so the total is 1 + 40 + 8 = 49 pictures.
    EXPECT_EQ(pictures().size(), 1 + kGrants + asks) << "one picture per grant, one per ask";

    // A last granted change: replayed in the order sent, the receiver ends with the
    // producer's picture.
    const QImage final = Paint(white, Tile(2, 128, 128), QColor(255, 251, 0));  // a colour the producer never made
    Grant();
    Push(final);
    ASSERT_EQ(pictures().size(), 2 + kGrants + asks);
    for (const S_TSplittedTextureBuffer* sent : pictures()) Feed(*sent, m_remote);
    // Compares the whole picture, not just tile 2: a tile coloured by the producer's last picture
    // must have turned white again, which a lost or reordered message would spoil.
    EXPECT_EQ(Shown(m_remote), Argb(final));
    // The assertion reports once per process: the line reaches the first test that breaks it.
    EXPECT_TRUE(Log().filter(QStringLiteral("called off")).isEmpty());
}
