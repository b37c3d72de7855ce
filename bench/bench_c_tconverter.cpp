// The document converter with the real mutool: time per page of a 50-page PDF in "AUTO"
// against mutool drawing the same pages alone (counter "x_draw": what the preview, the load,
// the format estimate and the save add); ConvertImage of a 4000 x 3000 JPEG against one load
// and one save of the picture ("x_loadsave"); the measuring step (GetFileInfoPdf, serialised
// between documents) against "mutool info -M" alone ("x_info"). Without mutool the
// benchmarks that need it report an error.
#include "benchsupport.h"
#include "c_tbandwitdthmanager.h"
#include "c_tconverter.h"
#include "c_tdocumenttools.h"
#include "c_tpathmanager.h"
#include "i_tconverterowner.h"
#include "tsystemutils.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

namespace {
const int kPages = BenchSupport::SmokeOr(50, 3);

// Counts what a converter hands over; frees the jobs as the drop object does.
class C_TCountingOwner : public I_TConverterOwner
{
public:
    void ReportConverterInfo(C_TConverter*, int) override { Bump(m_reports); }
    void AddPageJob(PageJob* job) override
    {
        const bool end = job->m_pageIndex == -1;
        delete job;
        if (end) Bump(m_ends);
    }
    void RemoveConverter(quint32) override {}
    void OfferPageImage(const QString&) override {}

    // Waits until the counter reaches count.
    void Wait(const int& counter, int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return counter >= count; });
    }

    int m_reports = 0;
    int m_ends = 0;

private:
    void Bump(int& counter)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QGuiApplication>(dir.path());
        C_TPathManager::Create()->Init();
        C_TBandwitdthManager::Create();
        C_TBandwitdthManager::GetInstance()->ConfigureDocumentFormat(QStringLiteral("AUTO"));
        mutool = C_TDocumentTools::Mutool();
        // A4 pages of text and a coloured band each, as a report would have.
        pdf = dir.path() + QStringLiteral("/pages.pdf");
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < kPages; ++page) {
            if (page > 0) writer.newPage();
            painter.fillRect(QRect(40, 40, 515, 120), QColor(40 + page * 4, 90, 160));
            for (int line = 0; line < 30; ++line)
                painter.drawText(50, 200 + line * 20, QStringLiteral("Page %1, line %2 of the report").arg(page + 1).arg(line));
        }
        painter.end();
        QImage picture(4000, 3000, QImage::Format_RGB32);
        QPainter paint(&picture);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(250, 40, 10));
        gradient.setColorAt(1, QColor(10, 60, 240));
        paint.fillRect(picture.rect(), gradient);
        paint.end();
        jpeg = dir.path() + QStringLiteral("/photo.jpg");
        picture.save(jpeg, "JPG", 92);
    }

    // One converter on the file to its end job (or, measuring only, to its report), then gone.
    void Convert(const QString& path, bool measureOnly)
    {
        C_TCountingOwner owner;
        auto* converter = new C_TConverter(&owner);
        converter->Start(100, path);
        owner.Wait(owner.m_reports, 1);
        if (measureOnly) {
            converter->Cancel();
        } else {
            converter->SetDocId(1);
            owner.Wait(owner.m_ends, 1);
            converter->Cancel();
        }
        converter->wait();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    QGuiApplication* app = nullptr;
    QString mutool;
    QString pdf;
    QString jpeg;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_ConverterPerPage(benchmark::State& state)
{
    S_Setup& s = Setup();
    if (s.mutool.isEmpty()) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return;
    }
    const QString out = s.dir.path() + QStringLiteral("/reference.png");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.Convert(s.pdf, false); },
            [&] {
                for (int page = 1; page <= kPages; ++page)
                    RunProcess(s.mutool, C_TDocumentTools::PageArguments(1350, 1910, out, s.pdf, page), QString());
            },
            kPages);
    }
    state.counters["pages"] = kPages;
    times.SetRatio(state, "x_draw");
}

void BM_ConvertImage(benchmark::State& state)
{
    S_Setup& s = Setup();
    const QString out = s.dir.path() + QStringLiteral("/reference.jpg");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.Convert(s.jpeg, false); },
            [&] {
                const QImage picture(s.jpeg);
                picture.save(out, "JPG", 69);
            });
    }
    times.SetRatio(state, "x_loadsave");
}

void BM_GetFileInfoPdf(benchmark::State& state)
{
    S_Setup& s = Setup();
    if (s.mutool.isEmpty()) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return;
    }
    const QString out = s.dir.path() + QStringLiteral("/reference-info.txt");
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.Convert(s.pdf, true); },
            [&] { RunProcess(s.mutool, C_TDocumentTools::InfoArguments(s.pdf), out); });
    }
    times.SetRatio(state, "x_info");
}
}  // namespace

BENCHMARK(BM_ConverterPerPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(3));
BENCHMARK(BM_ConvertImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_GetFileInfoPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(10));

BENCHMARK_MAIN();
