// One frame of the software renderer: 5,000 bitmap sprites of 32 x 32 textures (one in ten
// tinted, one in ten nine-part) spread over the 800 x 600 widget in scene 15, offscreen.
// - BM_FullFrame: C_TRendererView2DM::Update and the widget's repaint() of a full frame,
//   against a QPainter on an 800 x 600 QImage drawing the same images with drawImage at the
//   same rectangles (counter "x_qpainter"); "frame_ms" is the frame, "full" the share of the
//   measured frames that were full repaints (1 when the measure is sound).
// - BM_DirtyFrame: the frame after one sprite moved, against that full frame (counter
//   "x_fullframe"), with the dirty area in pixels ("dirty_px").
#include "bench_renderer_world.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"

#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int kSprites = 5000;
constexpr int kSide = 32;

struct S_TFrameScene
{
    struct S_TPlaced
    {
        C_TItemBitmapSprite* sprite;
        QRectF rect;  // widget pixels
        int image;    // index into the reference's images
    };

    S_TFrameScene()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        QRandomGenerator random(18);
        C_TTexture* textures[4];
        for (int i = 0; i < 4; ++i) {
            QImage image(kSide, kSide, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv(i * 80, 200, 230));
            textures[i] = world.Texture(image, QStringLiteral("frame_%1.png").arg(i));
            images.push_back(image);
        }
        // The reference draws the tinted ones already tinted.
        QImage tinted(kSide, kSide, QImage::Format_ARGB32);
        tinted.fill(QColor(200, 100, 50));
        images.push_back(tinted);
        for (int i = 0; i < kSprites; ++i) {
            const bool nine = i % 10 == 5;
            C_TItemBitmapSprite* sprite = nine ? new C_TItemBitmapSprite9() : new C_TItemBitmapSprite();
            const int t = i % 4;
            sprite->SetImage(textures[t], nullptr);
            sprite->setSrcRect(0, 0, kSide, kSide);
            if (nine) static_cast<C_TItemBitmapSprite9*>(sprite)->SetBorders(8, 8, 8, 8);
            const double x = random.bounded(BenchRenderer::kWidth - kSide) - BenchRenderer::kWidth / 2 + kSide / 2;
            const double y = random.bounded(BenchRenderer::kHeight - kSide) - BenchRenderer::kHeight / 2 + kSide / 2;
            sprite->SetSize(kSide, kSide);
            sprite->SetPosition(x, y);
            const bool tint = i % 10 == 0;
            if (tint) sprite->SetColor(QColor(200, 100, 50), false);
            sprite->SetOrderId(i);
            BenchRenderer::S_TWorld::DrawList()->AddSprite(sprite);
            placed.push_back({sprite,
                              QRectF(x - kSide / 2 + BenchRenderer::kWidth / 2, y - kSide / 2 + BenchRenderer::kHeight / 2,
                                     kSide, kSide),
                              tint ? 4 : t});
        }
        for (int i = 0; i < 6; ++i) world.FullFrame();
    }

    void Reference()
    {
        QPainter painter(&canvas);
        for (const S_TPlaced& p : placed) painter.drawImage(p.rect, images[size_t(p.image)]);
    }

    std::vector<QImage> images;
    std::vector<S_TPlaced> placed;
    QImage canvas{BenchRenderer::kWidth, BenchRenderer::kHeight, QImage::Format_ARGB32_Premultiplied};
};

S_TFrameScene& Scene()
{
    static S_TFrameScene* scene = new S_TFrameScene();
    return *scene;
}

// Full repaints start at the end of the frame after a request: one untimed frame after it.
void MakeNextFrameFull()
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    if (world.widget->IsFullRepaint()) return;
    world.widget->RequestFullRender();
    // A paint must run for the request to take: the whole widget, whatever is dirty.
    world.FullFrame();
}

// Past every full frame a request left.
void SettleToPartialFrames()
{
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    for (int i = 0; i < 8 && world.widget->IsFullRepaint(); ++i) world.Frame();
}

void BM_FullFrame(benchmark::State& state)
{
    S_TFrameScene& scene = Scene();
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    BenchSupport::S_TTimes times;
    double fullFrames = 0;
    for (auto _ : state) {
        MakeNextFrameFull();
        fullFrames += world.widget->IsFullRepaint() ? 1 : 0;
        times.Round(state, [&] { world.Frame(); }, [&] { scene.Reference(); });
    }
    times.SetRatio(state, "x_qpainter");
    state.counters["frame_ms"] = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["sprites"] = kSprites;
    state.counters["full"] = fullFrames / double(state.iterations());
}

void BM_DirtyFrame(benchmark::State& state)
{
    S_TFrameScene& scene = Scene();
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TItemBitmapSprite* moved = scene.placed[kSprites / 2].sprite;
    const double x0 = moved->GetX();
    BenchSupport::S_TTimes times;
    double dirtyPixels = 0;
    int step = 0;
    for (auto _ : state) {
        SettleToPartialFrames();
        // Takes effect at the end of the dirty frame: the reference frame is a full one.
        world.widget->RequestFullRender();
        times.Round(
            state,
            [&] {
                moved->SetPosition(x0 + (++step % 2 ? 40 : 0), moved->GetY());
                moved->MarkMoved();
                world.View()->Update(30);
                for (const QRect& r : world.widget->GetDirtyRegion()) dirtyPixels += double(r.width()) * r.height();
                world.widget->repaint(world.widget->GetDirtyRegion());
            },
            [&] { world.Frame(); });
    }
    times.SetRatio(state, "x_fullframe");
    state.counters["frame_ms"] = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["dirty_px"] = dirtyPixels / double(state.iterations());
}
}  // namespace

BENCHMARK(BM_FullFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirtyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
