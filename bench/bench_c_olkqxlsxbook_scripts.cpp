// The workbook sheet's ReadNum and WriteNum over 10,000 cells from a script, against a bound
// call of the same shape that reads and writes a QHash ("x_hash_call"); "allocs" is the heap
// allocations of one call.
#include "bench_olk_support.h"
#include "c_olkqxlsxbook.h"
#include "tscriptclasses.h"

#include <QHash>
#include <benchmark/benchmark.h>

namespace {
// The reference: the same calls on a hash of doubles.
class C_TBenchHashSheet
{
public:
    double ReadNum(int row, int column) const { return m_cells.value((quint64(row) << 16) | quint64(column)); }
    bool WriteNum(int row, int column, double value)
    {
        m_cells.insert((quint64(row) << 16) | quint64(column), value);
        return true;
    }

private:
    QHash<quint64, double> m_cells;
};
}  // namespace
OLK_TYPE_NAME(C_TBenchHashSheet, "class C_TBenchHashSheet")

namespace {
void ScriptCells(benchmark::State& state, const char* work, const char* reference, const char* counter)
{
    OlkBench::C_TState lua;
    RegisterScriptClasses();
    OLK::Class<C_TBenchHashSheet, OLK::Instance::NoCopy>("BenchHashSheet")
        .constructor()
        .set("ReadNum", &C_TBenchHashSheet::ReadNum)
        .set("WriteNum", &C_TBenchHashSheet::WriteNum);
    lua.Run("book = OLK.ExcelBook(); book:CreateBook('b.xlsx'); book:AddSheet('S'); sheet = book:GetSheet(0)"
            " hash = OLK.BenchHashSheet()\n"
            "function writeSheet(n) for i = 0, n - 1 do sheet:WriteNum(math.floor(i / 100), i % 100, i) end end\n"
            "function writeHash(n) for i = 0, n - 1 do hash:WriteNum(math.floor(i / 100), i % 100, i) end end\n"
            "function readSheet(n) local s = 0 for i = 0, n - 1 do s = s + sheet:ReadNum(math.floor(i / 100), i % 100) end end\n"
            "function readHash(n) local s = 0 for i = 0, n - 1 do s = s + hash:ReadNum(math.floor(i / 100), i % 100) end end\n"
            "writeSheet(10000) writeHash(10000)");
    OlkBench::CompareLoops(state, lua, work, reference, counter, BenchSupport::SmokeOr(10000, 100));
}

void BM_ScriptWriteNum(benchmark::State& state)
{
    ScriptCells(state, "writeSheet", "writeHash", "x_hash_call");
}
BENCHMARK(BM_ScriptWriteNum)->UseManualTime();

void BM_ScriptReadNum(benchmark::State& state)
{
    ScriptCells(state, "readSheet", "readHash", "x_hash_call");
}
BENCHMARK(BM_ScriptReadNum)->UseManualTime();
}  // namespace

BENCHMARK_MAIN();
