// A scene's per-step update (C_TScene::Update, what the display's Update runs for each
// scene) with line objects at rest, each against a scene of as many idle picture objects
// (counter "x_bitmaps"; "step_share" is the line scene's share of the 30 ms step):
// - 200 stabilines drawn on one picture, each testing its nine pointer slots per step;
// - 100 and 1000 link lines joining a ring of pictures, idle, then with one picture moving
//   every step (its two lines recompute their ends and the outline intersection). In the
//   reference scene the lines are pictures too, and the same picture moves.
#include "bench_renderer_world.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjectstabiline.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kReferenceScene = 14;
constexpr int kPictureSize = 32;
// Pictures of a ring stand this far apart, so that no two outlines meet.
constexpr double kSpacing = 60;

C_TTexture* PictureTexture()
{
    static C_TTexture* texture = [] {
        QImage image(kPictureSize, kPictureSize, QImage::Format_ARGB32);
        image.fill(QColor(90, 160, 220));
        return BenchRenderer::World().Texture(image, QStringLiteral("lines.png"));
    }();
    return texture;
}

C_TSceneObjectImage* NewPicture(C_TScene* scene, double x, double y)
{
    auto* picture = new C_TSceneObjectImage(scene, nullptr);
    picture->Init(PictureTexture(), nullptr, kPictureSize, kPictureSize);
    picture->MoveTo(x, y);
    return picture;
}

C_TScene* ShownScene(int index)
{
    BenchRenderer::World();
    C_TScene* scene = BenchRenderer::S_TWorld::View()->GetScene(index);
    scene->SetActive(true);
    scene->SetVisible(true);
    return scene;
}

// Both scenes emptied (objects go at the end of their next update).
void Clear(C_TScene* lines, C_TScene* reference)
{
    for (C_TScene* scene : {lines, reference}) {
        const QList<C_TSceneObject*> objects = scene->GetObjects();
        for (C_TSceneObject* object : objects) scene->RemoveObject(object);
        scene->Update(30);
    }
}

// Both scenes stepped until their sprites settle.
void Settle(C_TScene* lines, C_TScene* reference)
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    for (int i = 0; i < 4; ++i) {
        lines->Update(30);
        reference->Update(30);
        world.widget->repaint();
    }
}

void Measure(benchmark::State& state, C_TScene* lines, C_TScene* reference, C_TSceneObject* movingLine,
             C_TSceneObject* movingReference)
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    BenchSupport::S_TTimes times;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const double dx = step % 2 ? 3 : -3;
        for (C_TSceneObject* moving : {movingLine, movingReference})
            if (moving) moving->MoveTo(moving->GetPos().x() + dx, moving->GetPos().y());
        times.Round(state, [&] { lines->Update(30); }, [&] { reference->Update(30); });
        // The paint clears the flags an update sets; it is no part of this measure.
        world.widget->repaint(world.widget->GetDirtyRegion());
    }
    times.SetRatio(state, "x_bitmaps");
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / 30.0;
}

void BM_StabilinesAtRest(benchmark::State& state)
{
    const int n = int(state.range(0));
    C_TScene* lines = ShownScene(BenchRenderer::kScene);
    C_TScene* reference = ShownScene(kReferenceScene);
    Clear(lines, reference);
    C_TSceneObjectImage* canvas = NewPicture(lines, 0, 0);
    canvas->SetSize(600, 600);
    NewPicture(reference, 0, 0)->SetSize(600, 600);
    for (int i = 0; i < n; ++i) {
        auto* line = new C_TSceneObjectStabiline(lines, nullptr);
        line->Init(1, 1);
        line->SetParentObject(canvas, true);
        line->SetPenWidth(3);
        line->SetStartPoint(float(i % 20) * 10 - 100, float(i / 20) * 10 - 100);
        line->SetEndPoint(float(i % 20) * 10 - 50, float(i / 20) * 10 - 100);
        NewPicture(reference, (i % 20) * 10 - 75, (i / 20) * 10 - 100);
    }
    Settle(lines, reference);
    Measure(state, lines, reference, nullptr, nullptr);
    state.counters["lines"] = n;
}

void BM_LinkLines(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool moving = state.range(1) != 0;
    C_TScene* lines = ShownScene(BenchRenderer::kScene);
    C_TScene* reference = ShownScene(kReferenceScene);
    Clear(lines, reference);
    // A ring of n pictures on a square grid, each joined to the next.
    const int side = 32;
    auto at = [&](int i) { return QPointF((i % side - side / 2) * kSpacing, (i / side - side / 2) * kSpacing); };
    std::vector<C_TSceneObject*> ends;
    std::vector<C_TSceneObject*> referenceEnds;
    for (int i = 0; i < n; ++i) {
        ends.push_back(NewPicture(lines, at(i).x(), at(i).y()));
        referenceEnds.push_back(NewPicture(reference, at(i).x(), at(i).y()));
    }
    for (int i = 0; i < n; ++i) {
        auto* link = new C_TSceneObjectLinkLine(lines, nullptr);
        link->Init();
        link->SetParentObject(ends[size_t(i)], true);
        link->SetTarget(ends[size_t((i + 1) % n)]);
        link->SetLineWidth(2);
        link->SetEndArrow(true);
        // In the reference the line is one more picture.
        NewPicture(reference, at(i).x() + kSpacing / 2, at(i).y() + kSpacing / 2);
    }
    Settle(lines, reference);
    Measure(state, lines, reference, moving ? ends[0] : nullptr, moving ? referenceEnds[0] : nullptr);
    state.counters["lines"] = n;
}
}  // namespace

BENCHMARK(BM_StabilinesAtRest)->Arg(200)->ArgNames({"lines"})->UseManualTime();
BENCHMARK(BM_LinkLines)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"lines", "moving"})->UseManualTime();

BENCHMARK_MAIN();
