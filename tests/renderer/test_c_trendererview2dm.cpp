// The renderer view: its scenes and cameras, the removal of scene objects, camera
// synchronisation, and the view file and preview of a saved table.
#include "c_trendererworld.h"

#include "c_tcamera.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "c_tcalltracerecorder.h"
#include "c_tfilestoredouble.h"
#include "c_ttestanswers.h"
#include "tloglevellines.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace renderer_view_test {

// Copies the bits with memcpy and puts them in little-endian order, so the test files have the
// same bytes on any host. For 1.0f the bits are 0x3F800000 and the result is 00 00 80 3F, the
// scale that the save test expects.
QByteArray Float(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const quint32 little = qToLittleEndian(bits);
    return QByteArray(reinterpret_cast<const char*>(&little), sizeof little);
}

// One camera record as the file holds it: index, x, y, angle, scale.
QByteArray Record(int index, float x, float y, float angle, float scale)
{
    // The index goes through quint8 into a single byte, so it must lie in 0..255; larger values
    // would wrap. With four floats of 4 bytes, a record is 1 + 16 = 17 bytes long, which the size
    // and truncation checks below rely on.
    return QByteArray(1, char(quint8(index))) + Float(x) + Float(y) + Float(angle) + Float(scale);
}

// Fixture for the view tests. It adds a folder for saved files, helpers that write and read those
// files byte for byte, and checks on cameras, scene items and scene objects.
class C_TRendererViewTest : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        // Must come first: the loop below already works with m_manager, which this class does not
        // set up itself.
        C_TRendererWorld::SetUp();
        m_folder = TestSupport::HomeDir() + QStringLiteral("/saved/");
        // QFile does not create directories, so without this step WriteView() could not open its
        // file.
        QDir().mkpath(m_folder);
        // The scene items hold the camera in their position property.
        for (quint32 id = C_TItem::ItemSceneFirst; id <= C_TItem::ItemSceneLast; ++id)
            if (C_TItem* item = m_manager->GetTableItem(id); item && !item->FindProperty(1))
                m_manager->AddItemProperty(id, 1, QList<float>{0, 0, 1, 0}, true, false);
    }
    // Replaces the whole view file. The bytes are on disk when this returns, because the QFile
    // closes at the end of the scope. A failed ASSERT leaves just this helper, and the calling
    // test runs on.
    void WriteView(const QByteArray& bytes) const
    {
        QFile file(m_folder + QStringLiteral("view.nolu"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing or unreadable file gives the same empty array as an empty file, so a test must
    // compare with non-empty content to prove that a file exists.
    QByteArray ReadFile(const QString& name) const
    {
        QFile file(m_folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static C_TCamera* Camera(int index) { return Scene(index) ? Scene(index)->GetCamera() : nullptr; }
    // Reads one element of property 1 of the item that belongs to scene index, where
    // ItemSceneFirst + index is the item's id. If the item is missing the result stays NaN, which
    // equals no expected number, so the comparison fails instead of passing as 0.
    float SceneItemValue(int index, int element) const
    {
        float value = std::numeric_limits<float>::quiet_NaN();
        C_TItem* item = m_manager->GetTableItem(C_TItem::ItemSceneFirst + quint32(index));
        if (item) item->GetPropertyValue(1, element, value);
        return value;
    }
    // Every camera's view state is a number.
    static ::testing::AssertionResult CamerasFinite()
    {
        // Stops at the first bad camera and names it. A missing camera counts as a failure too, so
        // callers need no null check of their own.
        for (int i = 0; i < C_TRendererView2DM::kSceneCount; ++i) {
            C_TCamera* camera = Camera(i);
            if (!camera) return ::testing::AssertionFailure() << "no camera " << i;
            const QPointF p = camera->GetPosition();
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(camera->GetScale()) ||
                !std::isfinite(camera->GetAngle()))
                return ::testing::AssertionFailure() << "camera " << i << " is not finite";
        }
        return ::testing::AssertionSuccess();
    }

    // A 100 x 100 layer item at (x, y) in the test scene, with its scene object.
    C_TItem* Layer(quint32 id, float x, float y)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->SetParentID(C_TItem::ItemSceneFirst + kTestScene);
        // The property has room for four doubles, but just elements 0 and 1, x and y, are written
        // here.
        C_TProperty* p = item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, true);
        EXPECT_NE(p, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the EXPECT records the
        // failure and this check keeps a null property from being dereferenced.
        if (p) {
            p->SetDouble(0, x, true);
            p->SetDouble(1, y, true);
        }
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        // The size belongs to the scene object, not to the item, so it can be set only after
        // CreateSceneObject() has made one.
        if (C_TSceneObject* object = item->GetSceneObject()) object->SetSize(100, 100);
        return item;
    }
    // Compares addresses and does not dereference the pointer, so tests may also ask about an
    // object that its scene has already deleted. The const_cast is there because the list holds
    // non-const pointers.
    static bool Listed(const C_TSceneObject* object)
    {
        return Scene()->GetObjects().contains(const_cast<C_TSceneObject*>(object));
    }

    // Ends with a slash, because file names are appended to it directly.
    QString m_folder;
};

TEST_F(C_TRendererViewTest, InitMakesSixteenScenesAndOnlyTheTopOneShows)
{
    ASSERT_NE(Display(), nullptr);
    EXPECT_EQ(Display()->GetScenes().size(), C_TRendererView2DM::kSceneCount);
    for (int i = 0; i < C_TRendererView2DM::kSceneCount; ++i) {
        SCOPED_TRACE(i);
        C_TScene* scene = Scene(i);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(Display()->GetScene(i), scene);
        // Scene ids follow the index: scene 0 has id 50 and scene 15 has id 65.
        EXPECT_EQ(scene->GetID(), 50 + i);
        EXPECT_EQ(scene->GetActive(), i == 15);
        EXPECT_EQ(scene->GetVisible(), i == 15);
        EXPECT_EQ(scene->GetWorldWidth(), 65000);
        EXPECT_EQ(scene->GetWorldHeight(), 65000);
        C_TCamera* camera = scene->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetPosition(), QPointF(0, 0));
        EXPECT_DOUBLE_EQ(camera->GetScale(), 1.0);
        EXPECT_DOUBLE_EQ(camera->GetAngle(), 0.0);
    }
    // 16 is the first index past the end. The negative values show that the lower bound is checked
    // as well.
    for (int index : {16, -1, 255, std::numeric_limits<int>::min()}) EXPECT_EQ(View()->GetScene(index), nullptr) << index;

    // Between Shutdown and Init nothing is left, and every operation is harmless.
    View()->Shutdown();
    EXPECT_EQ(View()->GetDisplay(), nullptr);
    for (int i = 0; i < C_TRendererView2DM::kSceneCount; ++i) EXPECT_EQ(View()->GetScene(i), nullptr);
    // Empties the log, so the check below sees just the lines written after the shutdown.
    TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(View()->Update(kStepMs));
    EXPECT_TRUE(View()->Draw());
    View()->SetCameraSynch(nullptr);
    EXPECT_FALSE(View()->IsCameraSynch());
    EXPECT_TRUE(
        TestLogLines::TakeLevelAndText().contains(QStringLiteral("ERROR C_TRendererView2DM::SetCameraSynch() No Table Camera")));
    // Loading and saving have no result to compare; the test passes here if both return without
    // scenes or cameras to work on.
    View()->LoadView(m_folder);
    View()->SaveView(m_folder);
    // The same view object can be initialised again after Shutdown().
    ASSERT_TRUE(View()->Init());
    EXPECT_NE(View()->GetScene(15), nullptr);
}

TEST_F(C_TRendererViewTest, SaveViewWritesOneRecordPerCameraAndAPreview)
{
    TestSupport::TraceClear();
    View()->SaveView(m_folder);
    // Builds the file of 16 untouched cameras: the version line of 4 bytes, then per camera the
    // index, 12 zero bytes for x, y and angle, and 1.0f as scale. That makes 4 + 16 * 17 = 276
    // bytes.
    QByteArray expected("5.2\n");
    for (int i = 0; i < 16; ++i)
        expected += QByteArray(1, char(i)) + QByteArray(12, '\0') + QByteArray::fromHex("0000803F");
    const QByteArray written = ReadFile(QStringLiteral("view.nolu"));
    EXPECT_EQ(written.size(), 276);
    // Compared as hex, so that a mismatch prints readable text instead of raw control bytes.
    EXPECT_EQ(written.toHex(), expected.toHex());

    QImageReader preview(m_folder + QStringLiteral("preview.jpg"));
    EXPECT_EQ(preview.format(), QByteArray("jpeg"));
    EXPECT_EQ(preview.size(), QSize(300, 300));

    // Exactly one hash update is expected, for view.nolu; the preview gets none.
    EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("C_TSaveManager::UpdateHashFile")),
              QStringList(QStringLiteral("C_TSaveManager::UpdateHashFile(%1view.nolu)").arg(m_folder)));
}

// A save that fails half-way leaves the table's previous files whole, and no hash entry
// for a file that was not replaced.
TEST_F(C_TRendererViewTest, FailedWriteKeepsTheOldFiles)
{
    const QByteArray oldView("5.2\nold view");
    const QByteArray oldPreview("old preview bytes");
    WriteView(oldView);
    {
        // The block closes the file, so the old preview is fully written before SaveView() runs.
        QFile preview(m_folder + QStringLiteral("preview.jpg"));
        ASSERT_TRUE(preview.open(QIODevice::WriteOnly));
        preview.write(oldPreview);
    }
    // The two failures last differently: view.nolu fails in the first save alone, while
    // preview.jpg goes on failing in the second one, as the checks at the end show.
    TestSupport::FileStore().FailWrites(QStringLiteral("view.nolu"), 0, 1);
    TestSupport::FileStore().FailWrites(QStringLiteral("preview.jpg"), 0);
    TestSupport::TraceClear();
    View()->SaveView(m_folder);
    EXPECT_EQ(ReadFile(QStringLiteral("view.nolu")), oldView);
    EXPECT_EQ(ReadFile(QStringLiteral("preview.jpg")), oldPreview);
    EXPECT_TRUE(TestSupport::Trace().filter(QStringLiteral("C_TSaveManager::UpdateHashFile")).isEmpty());
    // No half-written file is left beside them.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 2);

    // The retry replaces the view file although the preview still cannot be written, so the two
    // files succeed or fail independently.
    View()->SaveView(m_folder);
    EXPECT_EQ(ReadFile(QStringLiteral("view.nolu")).size(), 276);
    EXPECT_EQ(ReadFile(QStringLiteral("preview.jpg")), oldPreview);
}

TEST_F(C_TRendererViewTest, LoadViewAppliesCompleteRecordsOfKnownScenes)
{
    // Index 200 names no scene, but its 17 bytes must still be consumed, or the record for scene 3
    // would be read out of step. The trailing "xyz" is shorter than a record and is ignored.
    WriteView("5.2\n" + Record(2, 100, -50, 30, 0.5f) + Record(200, 1, 2, 3, 1) + Record(3, 10, 20, 0, 1) + "xyz");
    View()->LoadView(m_folder);

    C_TCamera* table = Camera(2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetPosition(), QPointF(100, -50));
    EXPECT_DOUBLE_EQ(table->GetScale(), 0.5);
    EXPECT_DOUBLE_EQ(table->GetAngle(), 30.0);
    // The item holds x, y, scale, angle where the file holds x, y, angle, scale.
    EXPECT_FLOAT_EQ(SceneItemValue(2, 0), 100.0f);
    EXPECT_FLOAT_EQ(SceneItemValue(2, 1), -50.0f);
    EXPECT_FLOAT_EQ(SceneItemValue(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(SceneItemValue(2, 3), 30.0f);
    EXPECT_EQ(Camera(3)->GetPosition(), QPointF(10, 20));
    // Also shows that the record with index 200 was not mapped onto one of the existing scenes.
    for (int i : {0, 1, 4, 15}) EXPECT_EQ(Camera(i)->GetPosition(), QPointF(0, 0)) << i;
    EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("C_TRendererView2DM::LoadView")),
              QStringList(QStringLiteral("C_TRendererView2DM::LoadView(%1)").arg(m_folder)));
}

TEST_F(C_TRendererViewTest, LoadViewOfTheVersionLineAloneOrNoFileChangesNothing)
{
    // Three cases follow one another: no view file written yet, the version line alone, and an
    // empty file. The cameras are checked once at the end, since none of the three may move them.
    View()->LoadView(m_folder);
    WriteView("5.2\n");
    View()->LoadView(m_folder);
    WriteView(QByteArray());
    View()->LoadView(m_folder);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Camera(i)->GetPosition(), QPointF(0, 0)) << i;
        EXPECT_DOUBLE_EQ(Camera(i)->GetScale(), 1.0) << i;
    }
}

// Records that are not numbers are skipped one by one, each with a warning naming its
// scene; the finite extremes still apply.
TEST_F(C_TRendererViewTest, LoadViewSkipsRecordsThatAreNotNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct S_TCase
    {
        int index;
        float x, y, angle, scale;
        bool applies;
    };
    // The first four rows put a NaN or an infinity into x, y, angle and scale in turn, so a check
    // that forgets one field fails. 1e38f is large but still finite as a float, and negative zero
    // is an ordinary number; both must be applied.
    const S_TCase cases[] = {
        {0, nan, 0, 0, 1, false},    {1, 0, inf, 0, 1, false},     {3, 0, 0, nan, 1, false},
        {4, 0, 0, 0, -inf, false},   {5, 7, 0, 0, 1, true},        {6, 1e38f, 0, 0, 1, true},
        {7, -0.0f, 8, -0.0f, 1, true},
    };
    QByteArray file("5.2\n");
    for (const S_TCase& c : cases) file += Record(c.index, c.x, c.y, c.angle, c.scale);
    WriteView(file);
    TestLogLines::TakeLevelAndText();
    View()->LoadView(m_folder);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.index);
        const QString warning =
            QStringLiteral("WARNING C_TRendererView2DM::LoadView() skipped a camera record that is not a number, scene %1")
                .arg(c.index);
        // An exact count catches a missing warning, a repeated one, and one given for a valid
        // record.
        EXPECT_EQ(lines.count(warning), c.applies ? 0 : 1);
        if (!c.applies) {
            EXPECT_EQ(Camera(c.index)->GetPosition(), QPointF(0, 0));
        }
    }
    EXPECT_EQ(Camera(5)->GetPosition(), QPointF(7, 0));
    EXPECT_EQ(Camera(7)->GetPosition().y(), 8.0);
    EXPECT_TRUE(CamerasFinite());
}

// Shared tables come from anywhere: no file of any length or content leaves a camera that
// is not a number, and only records below index 16 move one.
TEST_F(C_TRendererViewTest, LoadViewFuzz)
{
    // The fixed seed repeats the same files on every run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(1806);
    std::uniform_int_distribution<int> length(0, 2000);
    std::uniform_int_distribution<int> byte(0, 255);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e38f, -0.0f, 0.0f, 1.0f};
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes(length(random), '\0');
        for (char& b : bytes) b = char(byte(random));
        // Half the files look like view files: the version line and records of special values.
        if (round % 2 == 0) {
            bytes = "5.2\n";
            const int records = length(random) % 40;
            for (int r = 0; r < records; ++r) {
                // Every fourth record may have any index from 0 to 255; the others stay in 0..15,
                // so most of them reach a real camera.
                const int index = (r % 4 == 0) ? byte(random) : byte(random) % 16;
                auto pick = [&] { return specials[byte(random) % std::size(specials)]; };
                bytes += Record(index, pick(), pick(), pick(), pick());
            }
            // Cuts 0 to 16 bytes, always less than one record, so the last record is usually
            // incomplete. With no records the cut can reach into the version line.
            bytes.chop(byte(random) % 17);
        }
        WriteView(bytes);
        View()->LoadView(m_folder);
        ASSERT_TRUE(CamerasFinite()) << round;
        // Checked again after a frame, because an update working from the loaded values could
        // still produce a camera that is not finite.
        Step();
        ASSERT_TRUE(CamerasFinite()) << round;
    }
    // One file of 1 MiB, far beyond the 2000 bytes of the random rounds and far more than 16
    // cameras need.
    QByteArray large(1 << 20, '\0');
    for (char& b : large) b = char(byte(random));
    WriteView(large);
    View()->LoadView(m_folder);
    EXPECT_TRUE(CamerasFinite());
}

// A removed object stays drawn while it fades at -5 per second, and its scene deletes it in
// the frame its fade reaches 0.
TEST_F(C_TRendererViewTest, RemovedObjectFadesOutOverTwoHundredMilliseconds)
{
    C_TItem* item = Layer(C_TItem::ItemUserDefined + 1, 0, 0);
    Steps(2);
    // Counted while the object is still attached, so the differences below come from its removal
    // alone.
    const int objects = Alive(QStringLiteral("C_TSceneObject"));
    const int sprites = Alive(QStringLiteral("C_TItemSprite"));
    // Kept separately because the item drops its pointer as soon as the object is removed.
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(View()->RemoveSceneObject(item));
    EXPECT_EQ(item->GetSceneObject(), nullptr);
    EXPECT_EQ(object->GetItem(), nullptr);
    Step();
    // An ASSERT, since the next line dereferences the object, which must still exist.
    ASSERT_TRUE(Listed(object));
    // Fits a step of 30 ms: 1 - 5 * 0.03 = 0.85, and 0.85 * 255 = 216.75, cut to 216.
    EXPECT_EQ(object->GetColor().alpha(), 216);
    // At 0.15 per step the opacity is still 0.1 after step 6. Step 7 takes it to 0, and the object
    // must be gone in that same frame.
    for (int step = 2; step <= 6; ++step) {
        Step();
        ASSERT_TRUE(Listed(object)) << step;
    }
    Step();
    EXPECT_FALSE(Listed(object));
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), objects - 1);
    EXPECT_EQ(Alive(QStringLiteral("C_TItemSprite")), sprites - 1);

    // Without scene object there is nothing to remove.
    C_TItem* bare = MakeItem(C_TItem::ItemUserDefined + 2, C_TItem::TypeLayer);
    // Having nothing to remove counts as success, for an item without a scene object as well as
    // for null.
    EXPECT_TRUE(View()->RemoveSceneObject(bare));
    EXPECT_TRUE(View()->RemoveSceneObject(nullptr));
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), objects - 1);
}

// A hidden object never runs its fade: it goes at the end of the frame instead of staying
// with its sprite and textures until the view resets.
TEST_F(C_TRendererViewTest, RemovedHiddenObjectGoesAtTheEndOfTheFrame)
{
    C_TItem* item = Layer(C_TItem::ItemUserDefined + 3, 0, 0);
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    object->SetVisible(false);
    Steps(2);
    const int objects = Alive(QStringLiteral("C_TSceneObject"));
    const int sprites = Alive(QStringLiteral("C_TItemSprite"));
    EXPECT_TRUE(View()->RemoveSceneObject(item));
    // A single step is enough here, where the visible object above needed seven.
    Step();
    EXPECT_FALSE(Listed(object));
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), objects - 1);
    EXPECT_EQ(Alive(QStringLiteral("C_TItemSprite")), sprites - 1);
}

TEST_F(C_TRendererViewTest, CameraSynchGivesTheTableCameraItsItem)
{
    C_TItem* item = MakeItem(C_TItem::ItemUserDefined + 7);
    // The property starts with four values, yet element 6 can be read after SetCameraSynch(), so
    // that call must have extended it.
    m_manager->AddItemProperty(item->GetID(), 1, QList<float>{1, 2, 3, 4}, true, false);
    View()->SetCameraSynch(item);
    EXPECT_EQ(Camera(2)->GetSynchItemID(), item->GetID());
    // Starts at -1, so that a 0 really read from the property differs from a variable left
    // untouched.
    float last = -1;
    EXPECT_TRUE(item->GetPropertyValue(1, 6, last));
    EXPECT_FLOAT_EQ(last, 0.0f);
    // Synchronising is not following: the view follows only when the camera does.
    EXPECT_FALSE(View()->IsCameraSynch());
    View()->SetCameraSynch(nullptr);
    // An id of 0 means that the camera is tied to no item.
    EXPECT_EQ(Camera(2)->GetSynchItemID(), 0u);
}

TEST_F(C_TRendererViewTest, SizeScaleAndCursor)
{
    int width = 0;
    int height = 0;
    View()->GetSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(kWidth, kHeight));
    width = 640;
    height = 400;
    EXPECT_TRUE(View()->SetSize(width, height));
    Pump();
    EXPECT_EQ(Widget()->size(), QSize(640, 400));
    // Hidden, the view has the window's size.
    Widget()->hide();
    // Differs from the 640 x 400 set above, so the size read next cannot be a leftover of the
    // widget's own.
    m_gui.m_windowSize = QSize(1024, 700);
    View()->GetSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(1024, 700));

    EXPECT_FALSE(View()->IsFullScreen());
    EXPECT_TRUE(View()->IsCursorShown());
    View()->SetScale(1.5f);
    EXPECT_FLOAT_EQ(View()->GetScale(), 1.5f);
}

}  // namespace renderer_view_test
