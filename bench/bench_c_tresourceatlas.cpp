// Packing 2,000 pictures of 16 to 256 pixels a side into atlas pages (best fit into holes,
// then shelves, padding borders drawn, a new page when one is full), against drawing the
// same pictures into one 4096 × 4096 picture at fixed places, nothing decided. Counter
// "x_draw" is the ratio; "pages" and "fill" (share of the pages' area the pictures cover)
// show how well they were packed.
#include "benchsupport.h"
#include "c_tresourceatlaspage.h"
#include "c_tresourceatlastexture.h"
#include "c_tresourcemanager.h"

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr int kImages = 2000;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 256;

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        manager = std::make_unique<C_TResourceManager>();
        QRandomGenerator random(2017);
        images.reserve(kImages);
        for (int i = 0; i < kImages; ++i)
        {
            QImage image(kMinSide + int(random.bounded(kMaxSide - kMinSide + 1)),
                         kMinSide + int(random.bounded(kMaxSide - kMinSide + 1)), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor::fromRgb(random.generate()));
            images.push_back(image);
            area += qint64(image.width()) * image.height();
        }
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    std::unique_ptr<C_TResourceManager> manager;
    std::vector<QImage> images;
    qint64 area = 0;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_AtlasPacking(benchmark::State& state)
{
    S_Setup& s = Setup();
    BenchSupport::S_TTimes times;
    std::vector<std::unique_ptr<C_TResourceAtlasPage>> pages;
    std::vector<std::unique_ptr<C_TResourceAtlasTexture>> textures;
    textures.reserve(kImages);
    size_t pageCount = 0;
    for (auto _ : state)
    {
        times.Round(
            state,
            [&] {
                pages.push_back(std::make_unique<C_TResourceAtlasPage>(s.manager.get(), 0));
                for (const QImage& image : s.images)
                {
                    // Every page in order, then a new one, as the atlas tries them.
                    C_TResourceAtlasTexture* texture = nullptr;
                    for (auto& page : pages)
                        if ((texture = page->AddImage(image, QString(), false, 0))) break;
                    if (!texture)
                    {
                        pages.push_back(std::make_unique<C_TResourceAtlasPage>(s.manager.get(), int(pages.size())));
                        texture = pages.back()->AddImage(image, QString(), false, 0);
                    }
                    textures.emplace_back(texture);
                }
            },
            [&] {
                QImage target(C_TResourceAtlasPage::kPageWidth, C_TResourceAtlasPage::kPageHeight,
                              QImage::Format_ARGB32_Premultiplied);
                target.fill(Qt::transparent);
                QPainter painter(&target);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                int i = 0;
                for (const QImage& image : s.images)
                {
                    painter.drawImage((i % 16) * kMaxSide, ((i / 16) % 16) * kMaxSide, image);
                    ++i;
                }
                benchmark::DoNotOptimize(target.constBits());
            });
        pageCount = pages.size();
        textures.clear();
        pages.clear();
        s.manager->ProcessPendingItems(true);
    }
    times.SetRatio(state, "x_draw");
    state.counters["images"] = kImages;
    state.counters["pages"] = double(pageCount);
    if (pageCount > 0)
        state.counters["fill"] =
            double(s.area) / (double(pageCount) * C_TResourceAtlasPage::kPageWidth * C_TResourceAtlasPage::kPageHeight);
}
} // namespace

BENCHMARK(BM_AtlasPacking)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
