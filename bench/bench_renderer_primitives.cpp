// The widget's paint primitives, on the widget's own painter begun on an 800 x 600 image:
// - BM_TintedPixmap: DrawPixmap of a 256 x 256 texture tinted (the temporary pixmap made per
//   draw), against the same draw in white (counter "x_white");
// - BM_ReducedPixmap: a 4096 x 4096 texture drawn at 0.1 with its reduced copies, against the
//   same texture without them (counter "x_fulltexture");
// - BM_Text: DrawText of a text sprite's fast font (0), its smooth font (1) and DrawStyledText
//   of the styled copy (2), against QPainter::drawText of the same text in the same font
//   (counter "x_drawtext").
#include "bench_renderer_world.h"
#include "c_titemtextsprite.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
// The widget's painter on an image for the length of a measure.
struct S_TCanvas
{
    S_TCanvas()
    {
        widget = BenchRenderer::World().widget;
        widget->m_painter->begin(&image);
        widget->SetSmooth(false);
    }
    ~S_TCanvas() { widget->m_painter->end(); }

    C_TRenderer2DQtSoft* widget = nullptr;
    QImage image{BenchRenderer::kWidth, BenchRenderer::kHeight, QImage::Format_ARGB32_Premultiplied};
};

std::unique_ptr<C_TTexture> Texture(int side, bool reduced)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    auto texture = std::make_unique<C_TTexture>(QPixmap::fromImage(image));
    if (reduced) texture->BuildReducedCopies();
    return texture;
}

void BM_TintedPixmap(benchmark::State& state)
{
    S_TCanvas canvas;
    const std::unique_ptr<C_TTexture> texture = Texture(256, false);
    const QTransform at = QTransform::fromTranslate(400, 300);
    const QRectF target(-128, -128, 256, 256);
    const QRectF source(0, 0, 256, 256);
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { canvas.widget->DrawPixmap(at, QColor(255, 80, 0), target, source, *texture); },
            [&] { canvas.widget->DrawPixmap(at, QColor(255, 255, 255), target, source, *texture); });
    times.SetRatio(state, "x_white");
    state.counters["draw_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

void BM_ReducedPixmap(benchmark::State& state)
{
    S_TCanvas canvas;
    const std::unique_ptr<C_TTexture> reduced = Texture(4096, true);
    const std::unique_ptr<C_TTexture> full = Texture(4096, false);
    QTransform at = QTransform::fromTranslate(400, 300);
    at.scale(0.1, 0.1);
    const QRectF target(-2048, -2048, 4096, 4096);
    const QRectF source(0, 0, 4096, 4096);
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { canvas.widget->DrawPixmap(at, QColor(255, 255, 255), target, source, *reduced); },
            [&] { canvas.widget->DrawPixmap(at, QColor(255, 255, 255), target, source, *full); });
    times.SetRatio(state, "x_fulltexture");
    state.counters["draw_us"] = times.WorkPerOperation<std::micro>(state, 1);
}

void BM_Text(benchmark::State& state)
{
    S_TCanvas canvas;
    const int form = int(state.range(0));
    C_TItemTextSprite sprite;
    QFont family(QStringLiteral("Liberation Sans"));
    family.setPixelSize(24);
    sprite.SetFont(family);
    const QFont& font = form == 0 && sprite.GetFastFont() ? *sprite.GetFastFont() : sprite.GetFont();
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    const QTransform at = QTransform::fromTranslate(100, 200);
    const QRectF rect(0, 0, 600, 60);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    canvas.widget->SetSmooth(form != 0);
    QRect covered;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state,
            [&] {
                if (form == 2)
                    canvas.widget->DrawStyledText(at, QColor(255, 255, 0), font, rect, text, flags, true, true, true,
                                                  true, covered);
                else
                    canvas.widget->DrawText(at, QColor(255, 255, 0), font, rect, text, flags, true, covered);
            },
            [&] {
                QPainter* painter = canvas.widget->m_painter;
                painter->setTransform(at);
                painter->setFont(font);
                painter->setPen(QColor(255, 255, 0));
                painter->drawText(rect, flags, text);
            });
    state.counters["form"] = form;
    times.SetRatio(state, "x_drawtext");
    state.counters["draw_us"] = times.WorkPerOperation<std::micro>(state, 1);
}
}  // namespace

BENCHMARK(BM_TintedPixmap)->UseManualTime();
BENCHMARK(BM_ReducedPixmap)->UseManualTime();
BENCHMARK(BM_Text)->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

BENCHMARK_MAIN();
