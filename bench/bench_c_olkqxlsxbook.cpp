// The workbook library under the script classes: Load of 10,000- and 100,000-cell workbooks
// that the workbook script wrote, against one pass of unzip and XML tokens over the same parts
// ("x_unzip_tokens"), and Save of the same, against writing the same cells as XML into a zip
// ("x_write_xml"). "ms" is one call, "step_fraction" that time over the 30 ms update step the
// calls run in, "bytes_per_cell" the heap a loaded workbook holds per cell.
#include "benchsupport.h"
#include "xlsx/document.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {
constexpr double kStepMs = 30;

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    static bool started = false;
    if (!started) {
        BenchSupport::StartApplication<QCoreApplication>(dir.path());
        started = true;
    }
    return dir;
}

// The workbook script's workbook of that many cells, written once per size.
QString Workbook(int cells)
{
    const QString path = Home().path() + QStringLiteral("/big%1.xlsx").arg(cells);
    if (!QFile::exists(path)) {
        QProcess script;
        script.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QELLAN_BENCH_SOURCE_DIR "/tests/support/workbooks.py"),
                                                          QStringLiteral("big"), path, QString::number(cells)});
        script.waitForFinished(120000);
    }
    return path;
}

// Every entry unzipped and its XML read token by token.
qint64 UnzipTokens(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return 0;
    qint64 tokens = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader reader(&file);
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    return tokens;
}

// The cells as sheet XML, deflated into a zip in memory.
qint64 WriteXml(int cells)
{
    QByteArray xml;
    {
        QXmlStreamWriter writer(&xml);
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("worksheet"));
        writer.writeStartElement(QStringLiteral("sheetData"));
        for (int row = 0; row * 10 < cells; ++row) {
            writer.writeStartElement(QStringLiteral("row"));
            writer.writeAttribute(QStringLiteral("r"), QString::number(row + 1));
            for (int column = 0; column < 10 && row * 10 + column < cells; ++column) {
                writer.writeStartElement(QStringLiteral("c"));
                writer.writeAttribute(QStringLiteral("r"), QXlsx::Worksheet::ColumnName(column + 1) + QString::number(row + 1));
                writer.writeTextElement(QStringLiteral("v"), QString::number(row * 10 + column));
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
        writer.writeEndDocument();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    QuaZipFile entry(&zip);
    entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/worksheets/sheet1.xml")), nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    entry.write(xml);
    entry.close();
    zip.close();
    return buffer.size();
}

void BM_Load(benchmark::State& state)
{
    // A smoke run reads and writes a small workbook: it only shows the code runs.
    const int cells = BenchSupport::SmokeOr(int(state.range(0)), 100);
    const QString path = Workbook(cells);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { benchmark::DoNotOptimize(QXlsx::Document(path).isLoadPackage()); },
            [&] { benchmark::DoNotOptimize(UnzipTokens(path)); });
    }
    times.SetRatio(state, "x_unzip_tokens");
    const double ms = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["ms"] = ms;
    state.counters["step_fraction"] = ms / kStepMs;
    const size_t before = mallinfo2().uordblks;
    {
        QXlsx::Document held(path);
        state.counters["bytes_per_cell"] = double(mallinfo2().uordblks - before) / cells;
    }
}
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state)
{
    // A smoke run reads and writes a small workbook: it only shows the code runs.
    const int cells = BenchSupport::SmokeOr(int(state.range(0)), 100);
    QXlsx::Document book(Workbook(cells));
    const QString out = Home().path() + QStringLiteral("/out%1.xlsx").arg(cells);
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { benchmark::DoNotOptimize(book.saveAs(out)); }, [&] { benchmark::DoNotOptimize(WriteXml(cells)); });
    times.SetRatio(state, "x_write_xml");
    const double ms = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["ms"] = ms;
    state.counters["step_fraction"] = ms / kStepMs;
}
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
