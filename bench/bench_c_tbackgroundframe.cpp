// The progress frame's paint at 1920 x 1080 from a 1920 x 1080 theme picture, which it scales
// again on every paint before it shades the part not done yet, against drawing a picture
// scaled once; counter "x_prescaled" shows what the scaling and the shade add to a repaint of
// the loading page. Arg "percent" 100 paints no shade, which leaves the scaling alone.
#include "benchsupport.h"
#include "c_tbackgroundframe.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
const QSize kFrameSize(1920, 1080);

struct S_Setup
{
    S_Setup()
    {
        C_TMain* main = C_TMain::Create();
        main->Init();
        // A name the theme does not list resolves inside the current theme's folder.
        const QString folder = C_TPathManager::GetInstance()->GetCurrentThemeFolder();
        QDir().mkpath(folder);
        QImage picture(kFrameSize, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        picture.save(folder + QStringLiteral("bench_background.png"));
        frame = std::make_unique<C_TBackgroundFrame>();
        frame->setProperty("background_res", QStringLiteral("bench_background.png"));
        frame->resize(kFrameSize);
        prescaled = QPixmap::fromImage(picture).scaled(kFrameSize);
    }
    QTemporaryDir dir;
    QApplication* app = BenchSupport::StartApplication<QApplication>(dir.path());  // before any widget
    std::unique_ptr<C_TBackgroundFrame> frame;  // made once the application exists
    QPixmap prescaled;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_BackgroundFramePaint(benchmark::State& state)
{
    S_Setup& s = Setup();
    s.frame->SetPercent(int(state.range(0)));
    QImage target(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.frame->render(&target); },
            [&] {
                QPainter painter(&target);
                painter.drawPixmap(0, 0, s.prescaled);
            });
    }
    times.SetRatio(state, "x_prescaled");
}
}  // namespace

BENCHMARK(BM_BackgroundFramePaint)->ArgName("percent")->Arg(40)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
