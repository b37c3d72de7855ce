// The scripts' table picture: C_OLKApp::ExportZoneToPixmap of a 4096 x 4096 zone of the table
// scene (1000 image objects), without and with the banner, against
// C_TRendererDisplay::RenderZoneToPixmap of the same zone alone ("x_render": the share of the
// JPEG write and the banner); "peak_mib" is the process's peak resident memory after the
// rounds. The desktop seam records the folder openings instead of starting a file browser.
#include "bench_renderer_world.h"
#include "c_olkapp.h"
#include "c_tdesktoprecorder.h"
#include "c_tpathmanager.h"
#include "c_trendererdisplay.h"
#include "c_tsceneobjectimage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {
constexpr int kTableScene = 2;
constexpr int kObjects = 1000;
constexpr float kSide = 4096;

void PopulateTable()
{
    static bool done = false;
    if (done) return;
    done = true;
    BenchRenderer::S_TWorld& world = BenchRenderer::World();
    C_TScene* table = BenchRenderer::S_TWorld::View()->GetScene(kTableScene);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 220));
    C_TTexture* texture = world.Texture(image, QStringLiteral("app_export.png"));
    QRandomGenerator random(11);
    for (int i = 0; i < kObjects; ++i) {
        auto* object = new C_TSceneObjectImage(table, nullptr);  // the scene owns it
        object->Init(texture, nullptr, 32, 32);
        object->SetPos(random.bounded(4000), random.bounded(4000));
    }
    for (int i = 0; i < 4; ++i) world.FullFrame();
}

double PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void BM_ExportZoneToPixmap(benchmark::State& state)
{
    PopulateTable();
    const bool banner = state.range(0) != 0;
    C_TDesktopRecorder desktop;
    C_OLKApp app;
    C_TRendererDisplay* display = BenchRenderer::S_TWorld::View()->GetDisplay();
    const QString folder = C_TPathManager::GetInstance()->GetExportFolder();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, [&] { benchmark::DoNotOptimize(app.ExportZoneToPixmap(QStringLiteral("bench"), 0, 0, kSide, kSide, banner)); },
                    [&] { benchmark::DoNotOptimize(display->RenderZoneToPixmap(0, 0, kSide, kSide)); });
        // Every round writes one picture under the same name: the next finds it free again.
        for (const QString& file : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + file);
    }
    times.SetRatio(state, "x_render");
    state.counters["peak_mib"] = PeakMiB();
    state.counters["opened"] = double(desktop.m_urls.size());
}
BENCHMARK(BM_ExportZoneToPixmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
BENCHMARK_MAIN();
