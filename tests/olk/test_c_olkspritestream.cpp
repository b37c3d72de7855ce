// The script class "SpriteStream": binding a Stream writes the item's type and its kind, id and
// size, a later Stream changes only the id, refused Streams log their lines, the size falls
// back to the Stream's, the Stream may go away, and the alpha whitens.
#include "c_tshapesworld.h"

namespace SpriteStreamTest {
// Binds video and image streams to new items and reads back what the first binding fixes and what
// a later one can still change. SetUp makes one resource of each kind and wraps them as the script
// globals v, sized 640x480, and i, which is given no size. That difference feeds the size cases: a
// stored size wins, and a stored 0 lets the stream answer.
class SpriteStream : public C_TShapesWorld
{
protected:
    void SetUp() override
    {
        C_TShapesWorld::SetUp();
        // Assertions that fail in the base SetUp do not leave this function, so it has to stop by
        // itself.
        if (HasFatalFailure()) return;
        m_video = StreamResource(C_TResource::TVideoStream);
        m_image = StreamResource(C_TResource::TImageStream);
        ASSERT_EQ(Run("video, image = " + QByteArray::number(m_video) + ", " + QByteArray::number(m_image) +
                      " v = Stream(video) v:SetWidth(640) v:SetHeight(480) i = Stream(image)"),
                  QString());
    }
    quint32 m_video = 0;
    quint32 m_image = 0;
};

TEST_F(SpriteStream, TheFirstStreamGivesTypeKindIdAndSize)
{
    ASSERT_EQ(Run("a = OLK.SpriteStream(0, true)"), QString());
    EXPECT_EQ(Eval("a:GetReleaseOnTop()"), "true");
    EXPECT_EQ(Eval("a:GetStream()"), "nil");
    EXPECT_EQ(Eval("a:GetStreamID()"), "0");
    ASSERT_EQ(Run("a:SetStream(v)"), QString());
    C_TItem* item = ItemOf("a");
    // A video gives item type 5 and kind 6, the image below type 7 and kind 3.
    EXPECT_EQ(item->GetType(), 5);
    EXPECT_EQ(Prop(item, 4), "L[6]");
    EXPECT_EQ(Prop(item, 5), "L[" + QString::number(m_video) + "]");
    EXPECT_EQ(Prop(item, 8), "F[640,480]");
    // Compares the raw pointers, so the very object that was passed in has to come back and not a
    // second wrapper on the same resource.
    EXPECT_EQ(Eval("OLK.rawptr(a:GetStream()) == OLK.rawptr(v)"), "true");

    ASSERT_EQ(Run("b = OLK.SpriteStream(0, true) b:SetStream(i)"), QString());
    C_TItem* image = ItemOf("b");
    EXPECT_EQ(image->GetType(), 7);
    EXPECT_EQ(Prop(image, 4), "L[3]");

    // A second video Stream changes only the id; an image Stream cannot change the type.
    const quint32 other = StreamResource(C_TResource::TVideoStream);
    ASSERT_EQ(Run("w = Stream(" + QByteArray::number(other) + ") w:SetWidth(320) w:SetHeight(240) a:SetStream(w)"), QString());
    EXPECT_EQ(Prop(item, 5), "L[" + QString::number(other) + "]");
    EXPECT_EQ(Prop(item, 8), "F[640,480]");
    Log();
    // The binding is only partly refused: type 5 and kind 6 stay and an error is logged, but the
    // id is still replaced by the image's.
    ASSERT_EQ(Run("a:SetStream(i)"), QString());
    EXPECT_EQ(item->GetType(), 5);
    EXPECT_EQ(Prop(item, 4), "L[6]");
    EXPECT_EQ(Prop(item, 5), "L[" + QString::number(m_image) + "]");
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().endsWith(" type already set - cannot set it to 7")) << errors.first().toStdString();
}

TEST_F(SpriteStream, RefusedStreamsLogAndWriteNothing)
{
    ASSERT_EQ(Run("a = OLK.SpriteStream(0, true)"), QString());
    C_TItem* item = ItemOf("a");
    const QString id = QString::number(item->GetID());
    const QList<quint16> before = Ids(item);
    // A Bitmap built on a valid stream id is still the wrong class and arrives as NULL, so it logs
    // the same line as nil. Stream(0) is a real object without a resource and gets its own line.
    const struct
    {
        const char* call;
        QString error;
    } rows[] = {{"a:SetStream(nil)", "C_OLKSpriteStream::SetStream() stream NULL for item " + id},
                {"a:SetStream(Bitmap(video))", "C_OLKSpriteStream::SetStream() stream NULL for item " + id},
                {"a:SetStream(Stream(0))", "C_OLKSpriteStream::SetStream() stream  res id 0 for item " + id}};
    for (const auto& row : rows) {
        Log();
        ASSERT_EQ(Run(row.call), QString()) << row.call;
        EXPECT_EQ(Errors(), QStringList{row.error}) << row.call;
        EXPECT_EQ(item->GetType(), 0) << row.call;
        // Compares which properties exist, not their values; a binding would have added the id and
        // the size.
        EXPECT_EQ(Ids(item), before) << row.call;
    }
}

TEST_F(SpriteStream, TheSizeFallsBackToTheStreamWhileItLives)
{
    ASSERT_EQ(Run("a = OLK.SpriteStream(0, true) a:SetStream(v)"), QString());
    // The 640 was copied into the item when the stream was bound, so it outlives the resource,
    // while the script's own v becomes unusable.
    ASSERT_TRUE(m_resources->DeleteResource(m_video));
    EXPECT_EQ(Eval("a:GetStream()"), "nil");
    EXPECT_EQ(Eval("a:GetWidth()"), "640");
    EXPECT_EQ(Error("v:GetWidth()"), "Invalid object for this method");

    // The stream had no width when it was bound, so the item holds 0 and picks up the 90 set
    // afterwards.
    ASSERT_EQ(Run("b = OLK.SpriteStream(0, true) b:SetStream(i) i:SetWidth(90)"), QString());
    EXPECT_EQ(Eval("b:GetWidth()"), "90") << "a stored 0 is the Stream's";
    ASSERT_EQ(Run("b:SetSize(200, 100)"), QString());
    EXPECT_EQ(Eval("b:GetWidth()"), "200");
    // Storing 0 brings the fallback back: the answer goes from 200 to the stream's 90 again.
    ASSERT_EQ(Run("b:SetWidth(0)"), QString());
    EXPECT_EQ(Eval("b:GetWidth()"), "90");
}

TEST_F(SpriteStream, TheAlphaMakesTheColourWhite)
{
    ASSERT_EQ(Run("a = OLK.SpriteStream(0, true) a:SetAlpha(128)"), QString());
    C_TItem* item = ItemOf("a");
    EXPECT_EQ(Prop(item, 19), "L[255,255,255,128]");
    EXPECT_EQ(Eval("a:GetAlpha()"), "128");
    C_TProperty* color = item->FindProperty(19);
    // Fills the colour with 10, 20, 30, 40, so that the next SetAlpha has something to overwrite:
    // red, green and blue return to 255, and 300 is kept unclamped.
    for (qint32 i = 0; i < 4; ++i) ASSERT_TRUE(color->SetLong(i, (i + 1) * 10));
    ASSERT_EQ(Run("a:SetAlpha(300)"), QString());
    EXPECT_EQ(Prop(item, 19), "L[255,255,255,300]");
}
}  // namespace SpriteStreamTest
