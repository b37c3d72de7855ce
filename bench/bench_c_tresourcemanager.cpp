// GetResource on a manager of 10,000 resources (named fonts, shared files and shared
// pictures with their previews), against std::map::find on the same ids in the same order
// (counter "x_map"). The item pass asks it for every item in every 30 ms step. One round
// looks every id up once; the per-lookup times are counters.
//
// Save and Load of a table of 500 shared pictures, each against QFile::copy of the same 500
// files (counter "x_copy"): both are mostly file copies, which the ratio shows.
#include "benchsupport.h"
#include "c_tpathmanager.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tsynchresource.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// A floor, not an exact size: filling stops once the manager's own count reaches it, and whatever
// InitSystemResources made counts too. The "resources" counter reports the real number of ids.
constexpr int kResources = 10000;

struct S_TWorld
{
    // Null until World() has built the table, which is how later calls know to skip the work.
    C_TResourceManager* manager = nullptr;
    std::vector<quint32> ids;  // the lookup order
    // The pointers belong to the manager, so they hold only while no resource is deleted from it.
    std::map<quint32, C_TResource*> reference;
};

// Built once on first use, then shared by the lookup benchmark and SavedTable(). The application
// starts before any picture or manager is made.
S_TWorld& World()
{
    static S_TWorld world;
    if (world.manager) return world;
    static QTemporaryDir dir;
    BenchSupport::StartApplication<QGuiApplication>(dir.path());
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage(8, 8, QImage::Format_ARGB32).save(png, "PNG");
    world.manager = new C_TResourceManager();
    world.manager->InitSystemResources();
    // The counter i picks the kind and keeps font names distinct: 0, 3 and 6 give font_0, font_3
    // and font_6, with a file and a picture created between each two. The end depends on the
    // manager's count, not on i.
    for (int i = 0; world.manager->GetResourceCount() < kResources; ++i) {
        switch (i % 3) {
        case 0:
            world.manager->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("font_%1").arg(i), false, false, 10, 0);
            break;
        case 1:
            world.manager->CreateResource(6, 6, QString(), QString(), true, false, 1, 0);
            break;
        default:
            world.manager->CreateResource(1, 4, png, QString(), true, false, 1, 0);
            break;
        }
    }
    for (quint32 id : world.manager->GetResourceIDs()) {
        world.ids.push_back(id);
        world.reference.emplace(id, world.manager->GetResource(id));
    }
    // Shuffled so that neither side profits from walking the ids in sorted order; the fixed seed
    // repeats the same order in every run.
    std::shuffle(world.ids.begin(), world.ids.end(), std::mt19937(17));
    return world;
}

void BM_GetResource(benchmark::State& state)
{
    S_TWorld& world = World();
    BenchSupport::S_TTimes times;
    std::size_t found = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (quint32 id : world.ids) {
                    C_TResource* resource = world.manager->GetResource(id);
                    benchmark::DoNotOptimize(resource);
                    // Counted on the manager's side only. After the loop the sum must equal rounds
                    // times ids, so a single null result fails the benchmark.
                    found += resource != nullptr;
                }
            },
            [&] {
                for (quint32 id : world.ids) {
                    const auto it = world.reference.find(id);
                    C_TResource* resource = it == world.reference.end() ? nullptr : it->second;
                    benchmark::DoNotOptimize(resource);
                }
            });
    }
    if (found != std::size_t(state.iterations()) * world.ids.size()) state.SkipWithError("a resource was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.ids.size()));
    times.SetRatio(state, "x_map");
    state.counters["ns_per_lookup"] = times.WorkPerOperation<std::nano>(state, double(world.ids.size()));
    state.counters["map_ns_per_lookup"] = times.ReferencePerOperation<std::nano>(state, double(world.ids.size()));
    state.counters["resources"] = double(world.ids.size());
}

// ---- the resource file ----------------------------------------------------------------------

struct S_TSavedTable
{
    QString source;  // the pictures and a res.nolu naming them
    QStringList files;
    C_TResourceManager* loaded = nullptr;  // the table as Load made it
};

// Also works for a folder that does not exist yet, as on the first round.
void ClearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Writes the pictures and the res.nolu by hand, then loads them into a manager of its own. A set
// `loaded` marks the table as built, so both file benchmarks use the same one.
S_TSavedTable& SavedTable()
{
    static S_TSavedTable table;
    if (table.loaded) return table;
    World();  // the application and its home
    if (!C_TPathManager::GetInstance()) C_TPathManager::Create()->Init();
    static QTemporaryDir dir;
    table.source = dir.filePath(QStringLiteral("table/"));
    QDir().mkpath(table.source);
    const int pictures = BenchSupport::SmokeOr(500, 5);
    QImage picture(64, 64, QImage::Format_ARGB32);
    QByteArray file = QByteArrayLiteral("5.2\n");
    for (int i = 0; i < pictures; ++i) {
        const quint32 id = C_TResourceManager::kItemUserDefined + quint32(i);
        const QString name = QString::number(id) + QStringLiteral(".png");
        // The product wraps at 32 bits and the OR forces full alpha: i = 1 gives 0xFF3779B1, i = 2
        // gives 0xFF6EF362. The odd multiplier keeps the colours distinct, so no two files are
        // alike.
        picture.fill(QColor::fromRgb(QRgb(0xFF000000u | quint32(i * 2654435761u))));
        picture.save(table.source + name, "PNG");
        table.files << name;
        C_TResourceImage form(nullptr, I_TResource::TLocal);
        form.SetID(id);
        // The bare name, without the folder the picture was saved in.
        form.SetPath(name);
        form.SetRect(0, 0, 64, 64);
        C_TSynchResource* item = form.ToSynchItem(666);
        // The item outlives Release(): it is serialized afterwards and deleted here by hand.
        item->Release();
        const QByteArray record = item->Serialize();
        delete item;
        // Each record follows its length in two bytes, low byte first: 300 bytes is 0x012C,
        // written as 0x2C, 0x01. A record must therefore stay below 65536 bytes.
        file.append(char(record.size() & 0xFF));
        file.append(char(record.size() >> 8));
        file.append(record);
    }
    QFile out(table.source + QStringLiteral("res.nolu"));
    out.open(QIODevice::WriteOnly);
    out.write(file);
    // Closing flushes the buffered bytes, which Load needs since it opens the table by its path.
    out.close();
    table.loaded = new C_TResourceManager();
    table.loaded->InitSystemResources();
    table.loaded->Load(table.source);
    return table;
}

void CopyFiles(const S_TSavedTable& table, const QString& folder)
{
    // QFile::copy refuses to overwrite, so the target must be emptied before every round or
    // nothing would be copied. Names are simply appended, so both folders need their trailing
    // slash.
    for (const QString& name : table.files) QFile::copy(table.source + name, folder + name);
}

void BM_SaveTable(benchmark::State& state)
{
    S_TSavedTable& table = SavedTable();
    static QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved/"));
    const QString copied = dir.filePath(QStringLiteral("copied/"));
    BenchSupport::S_TTimes times;
    // Save stands before `&& ok` in the round, so it still runs after an earlier failure and every
    // round times real work.
    bool ok = true;
    for (auto _ : state) {
        // Both start from empty folders: a picture's Save keeps a copy already there.
        times.RoundFrom(
            state, [&] { ClearFolder(saved), ClearFolder(copied); }, [&] { ok = table.loaded->Save(saved) && ok; },
            [&] { CopyFiles(table, copied); });
    }
    if (!ok) state.SkipWithError("Save failed");
    times.SetRatio(state, "x_copy");
    state.counters["ms_per_table"] = times.WorkPerOperation<std::milli>(state, 1.0);
    state.counters["pictures"] = double(table.files.size());
}

void BM_LoadTable(benchmark::State& state)
{
    S_TSavedTable& table = SavedTable();
    static QTemporaryDir dir;
    const QString copied = dir.filePath(QStringLiteral("copied/"));
    // One manager serves all rounds, apart from the one SavedTable() keeps.
    C_TResourceManager manager;
    BenchSupport::S_TTimes times;
    bool ok = true;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                // Untimed: without the reset, the next Load would meet the ids of the round
                // before. The system resources are then made again, as before the first Load.
                manager.Reset();
                manager.InitSystemResources();
                ClearFolder(copied);
            },
            [&] {
                // At least, not equal, because the count includes the system resources.
                ok = manager.Load(table.source) && manager.GetResourceCount() >= table.files.size() && ok;
            },
            [&] { CopyFiles(table, copied); });
    }
    if (!ok) state.SkipWithError("Load failed");
    times.SetRatio(state, "x_copy");
    state.counters["ms_per_table"] = times.WorkPerOperation<std::milli>(state, 1.0);
    state.counters["pictures"] = double(table.files.size());
}

}  // namespace

// No fixed round count here, so the library chooses one; the two file benchmarks set theirs, as
// each round copies hundreds of files.
BENCHMARK(BM_GetResource)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_LoadTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

BENCHMARK_MAIN();
