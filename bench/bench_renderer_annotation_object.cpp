// The annotation scene object over a 400 x 400 picture of scene 15, each figure a ratio against
// a reference run in the same rounds:
// - a FeedPointer step that takes a point (the parent's hit test, the property writes and the
//   sprite's AddPoint) against the sprite's AddPoint alone ("x_addpoint");
// - another user's stroke shown by UpdateSpline over 25 notifications of one point each,
//   against one AddStroke of the whole stroke ("x_addstroke");
// - EraseAt per tick over 200 annotations against FindObjectsAt over 200 bitmap sprites
//   ("x_findobjects");
// - the scene's part of the display's Update with 200 idle annotations (each with its nine
//   pointer checks) against 200 idle bitmap sprites ("x_bitmaps").
// "step_share" is the work's share of the 30 ms step.
#include "bench_renderer_world.h"
#include "c_tinputprobe.h"
#include "c_titemannotationsprite.h"
#include "c_tproperty.h"
#include "c_tsceneobjectannotation.h"
#include "i_tproperty.h"
#include "tpropertyids.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
using BenchRenderer::S_TWorld;

constexpr int kCallsPerRound = 200;
constexpr int kObjects = 200;
constexpr int kOtherScene = 14;
constexpr int kDrawnFlag = C_TSceneObjectAnnotation::kDrawnFlag;
// Local ids: writable without an owner.
quint32 g_nextId = C_TItem::ItemFirstLocal + 700000;

void Floats(C_TItem* item, quint16 id, const QList<float>& values)
{
    C_TProperty* p = item->FindProperty(id);
    if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), false);
    if (!p) return;
    for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
}

C_TItem* NewItem(quint8 type, quint32 parent, float z)
{
    S_TWorld& world = BenchRenderer::World();
    auto* item = new C_TItem(world.manager, g_nextId++);
    item->SetType(type);
    world.manager->AddItem(item);
    item->SetParentID(parent);
    Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, z, 0});
    return item;
}

// A 400 x 400 opaque picture item at (0, 0) of a scene; its id.
quint32 PictureItem(int scene)
{
    S_TWorld& world = BenchRenderer::World();
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(QColor(40, 80, 120));
    const quint32 resource =
        world.resources->CreateLocalResourceFromImage(image, QStringLiteral("annotation_%1.png").arg(g_nextId));
    C_TItem* item = NewItem(C_TItem::TypeSprite, C_TItem::ItemSceneFirst + quint32(scene), 0);
    Floats(item, I_TProperty::PROPERTY_SIZE_VALUE, {400, 400});
    if (C_TProperty* p = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false))
        p->SetLong(0, qint32(resource), true);
    item->CreateSceneObject(false, false);
    return item->GetID();
}

quint32 Picture()
{
    static const quint32 id = PictureItem(BenchRenderer::kScene);
    return id;
}

// An annotation drawn by the local user over the picture (pen width 4), shown.
C_TSceneObjectAnnotation* NewAnnotation(quint32 parent = Picture(), bool eraser = false)
{
    C_TItem* item = NewItem(C_TItem::TypeSpline, parent, 1);
    Floats(item, TPropertyId::PROPERTY_PEN_WIDTH, {4});
    Floats(item, TPropertyId::PROPERTY_ORIGIN_SIZE, {1, 1});
    item->SetFlag(quint16(kDrawnFlag), true);
    item->CreateSceneObject(false, false);
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    if (annotation) annotation->SetEraserMode(eraser);
    return annotation;
}

void DeleteItemOf(C_TSceneObject* object)
{
    if (object && object->GetItem()) BenchRenderer::World().manager->DeleteItem(object->GetItemID());
}

S_TWorld& Settled()
{
    S_TWorld& world = BenchRenderer::World();
    Picture();
    for (int i = 0; i < 3; ++i) world.FullFrame();
    return world;
}

void BM_FeedPointerStep(benchmark::State& state)
{
    S_TWorld& world = Settled();
    C_TSceneObjectAnnotation* annotation = nullptr;
    auto sprite = std::make_unique<C_TItemAnnotationSprite>();
    int x = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                // A fresh object well before stroke 199 refuses points.
                if (!annotation || annotation->GetStrokeIndex() > 150) {
                    DeleteItemOf(annotation);
                    world.FullFrame();
                    annotation = NewAnnotation();
                    annotation->SetPointerPressed(0, true);
                    sprite = std::make_unique<C_TItemAnnotationSprite>();
                }
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    S_TPointerSlot& slot = C_TInputProbe::Slot(0);
                    slot.m_pressed = true;
                    slot.m_x = 300 + (++x % 2) * 10;
                    slot.m_y = 300;
                    annotation->FeedPointer(30, false, 0);
                }
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    if (++x % 25 == 0) sprite->NewStroke();
                    sprite->AddPoint(float(x % 2) * 10, 0);
                }
            },
            kCallsPerRound);
    }
    times.SetRatio(state, "x_addpoint");
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, kCallsPerRound) / 30.0;
}

void BM_UpdateSplineAgainstAddStroke(benchmark::State& state)
{
    Settled();
    QList<float> points{1};
    for (int j = 0; j < 25; ++j) points << float(3 * j) << float(j % 5);
    while (points.size() < 51) points << 0;
    C_TSceneObjectAnnotation* annotation = nullptr;
    C_TProperty* stroke = nullptr;
    std::unique_ptr<C_TItemAnnotationSprite> sprite;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                DeleteItemOf(annotation);
                BenchRenderer::World().FullFrame();
                annotation = NewAnnotation();
                // Another user's strokes are final.
                annotation->FreezeStrokes();
                C_TItem* item = annotation->GetItem();
                if (C_TProperty* count = item->CreateProperty(I_TProperty::PROPERTY_SPLINE, I_TProperty::TLong, 1, false))
                    count->SetLong(0, 1, true);
                Floats(item, I_TProperty::PROPERTY_SPLINE + 1, points);
                stroke = item->FindProperty(I_TProperty::PROPERTY_SPLINE + 1);
                annotation->SplinesAdded();
                sprite = std::make_unique<C_TItemAnnotationSprite>();
                sprite->SetLive(false);
            },
            [&] {
                for (int n = 2; n <= 25; ++n) {
                    stroke->SetDouble(0, float(n), true);
                    annotation->UpdateSpline(1);
                }
            },
            [&] {
                auto* whole = new SplineData();
                for (int j = 0; j < 25; ++j) whole->AppendRawPoint(points[1 + 2 * j], points[2 + 2 * j]);
                sprite->AddStroke(whole);
            });
    }
    times.SetRatio(state, "x_addstroke");
    state.counters["stroke_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

// The 200 annotations over the picture of scene 15 and 200 bitmap sprites (the pictures of
// scene 14, flagged alike), made once.
struct S_TCrowd
{
    S_TCrowd()
    {
        S_TWorld& world = Settled();
        C_TScene* other = S_TWorld::View()->GetScene(kOtherScene);
        other->SetActive(true);
        other->SetVisible(true);
        for (int i = 0; i < kObjects; ++i) {
            C_TSceneObjectAnnotation* annotation = NewAnnotation();
            // A bent stroke around the tick point, which it never touches.
            const float dx = float(i % 20) - 10;
            for (const QPointF& p : {QPointF(-150, -150), QPointF(0, -150), QPointF(150, 150)})
                annotation->NewPoint(float(p.x()) + dx, float(p.y()));
            annotations.push_back(annotation);
            const quint32 picture = PictureItem(kOtherScene);
            C_TItem* item = dynamic_cast<C_TItem*>(world.manager->GetItem(picture));
            item->SetFlag(quint16(kDrawnFlag), true);
            Floats(item, I_TProperty::PROPERTY_SIZE_VALUE, {32, 32});
            Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {float(i % 20) * 20 - 200, float(i / 20) * 20 - 100, 1, 0});
            item->GetSceneObject()->MoveTo(float(i % 20) * 20 - 200, float(i / 20) * 20 - 100);
            item->GetSceneObject()->SetSize(32, 32);
        }
        eraser = NewAnnotation(Picture(), true);
        for (int i = 0; i < 4; ++i) world.FullFrame();
    }
    std::vector<C_TSceneObjectAnnotation*> annotations;
    C_TSceneObjectAnnotation* eraser = nullptr;
};

S_TCrowd& Crowd()
{
    static S_TCrowd* crowd = new S_TCrowd();
    return *crowd;
}

// The tick point, in widget pixels: inside every stroke's box, on none of them.
constexpr int kTickX = 400 - 60;
constexpr int kTickY = 300 + 40;

void BM_EraseAtAgainstFindObjectsAt(benchmark::State& state)
{
    S_TCrowd& crowd = Crowd();
    C_TScene* other = S_TWorld::View()->GetScene(kOtherScene);
    int found = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { crowd.eraser->EraseAt(kTickX, kTickY); },
            [&] { found += other->FindObjectsAt(7, kTickX, kTickY, kDrawnFlag, nullptr, -1, 4, true).size(); });
    }
    benchmark::DoNotOptimize(found);
    state.counters["annotations"] = double(crowd.annotations.size());
    times.SetRatio(state, "x_findobjects");
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / 30.0;
}

void BM_IdleAnnotationsAgainstIdleBitmaps(benchmark::State& state)
{
    Crowd();
    S_TWorld& world = BenchRenderer::World();
    C_TScene* annotations = S_TWorld::Scene();
    C_TScene* bitmaps = S_TWorld::View()->GetScene(kOtherScene);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, [&] { annotations->Update(30); }, [&] { bitmaps->Update(30); });
        // The paint clears the flags an update sets; it is no part of this measure.
        world.widget->repaint(world.widget->GetDirtyRegion());
    }
    times.SetRatio(state, "x_bitmaps");
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / 30.0;
}
}  // namespace

BENCHMARK(BM_FeedPointerStep)->UseManualTime();
BENCHMARK(BM_UpdateSplineAgainstAddStroke)->UseManualTime();
BENCHMARK(BM_EraseAtAgainstFindObjectsAt)->UseManualTime();
BENCHMARK(BM_IdleAnnotationsAgainstIdleBitmaps)->UseManualTime();

BENCHMARK_MAIN();
