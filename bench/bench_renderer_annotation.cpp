// A new point of a free-hand stroke: AddPoint at the 3rd and at the 25th point of a stroke
// (the 25 points of one stroke property), against a full re-solve of a 25-point stroke with
// every cached flag cleared (counter "x_fullsolve"). The cached solver keeps the work per
// point constant, so the 25th point should cost about what the 3rd does ("addpoint_us").
#include "benchsupport.h"
#include "c_titemannotationsprite.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kFullStroke = 25;
constexpr int kCallsPerRound = 200;

QPointF Point(int i)
{
    return QPointF(i * 7.0, 40.0 * std::sin(i * 0.5));
}

// A sprite whose current stroke holds `count` points.
void Fill(C_TItemAnnotationSprite& sprite, int count)
{
    for (int i = 0; i < count; ++i) sprite.AddPoint(float(Point(i).x()), float(Point(i).y()));
}

// Every cached flag of the stroke cleared, then one solve: what a solver without the cache does
// for each new point.
void FullSolve(SplineData& stroke)
{
    for (auto* solver : {&stroke.m_xSolver, &stroke.m_ySolver})
        for (SplineData::S_TSolverEntry& e : *solver) e.gammaCached = e.deltaCached = e.dCached = false;
    for (auto* segments : {&stroke.m_xSegments, &stroke.m_ySegments})
        for (SplineData::S_TSegment& s : *segments) s.cached = false;
    C_TItemAnnotationSprite::Solve(stroke);
}

void BM_AddPointAgainstFullSolve(benchmark::State& state)
{
    static QTemporaryDir home;
    static QGuiApplication* app = BenchSupport::StartApplication<QGuiApplication>(home.path());
    (void)app;
    const int at = int(state.range(0));  // the point added is the at-th of its stroke
    C_TItemAnnotationSprite sprite;
    Fill(sprite, at - 1);
    C_TItemAnnotationSprite reference;
    Fill(reference, kFullStroke);
    SplineData& full = *reference.GetCurrentStroke();
    const QPointF next = Point(at - 1);

    BenchSupport::S_TTimes times;
    double sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    sprite.AddPoint(float(next.x()), float(next.y()));
                    sink += sprite.GetEndPointX();
                    sprite.RemoveLastPoint();
                }
            },
            [&] {
                for (int i = 0; i < kCallsPerRound; ++i) {
                    FullSolve(full);
                    sink += full.m_xSegments[0].b;
                }
            });
    }
    benchmark::DoNotOptimize(sink);
    state.counters["point"] = at;
    times.SetRatio(state, "x_fullsolve");
    state.counters["addpoint_us"] = times.WorkPerOperation<std::micro>(state, kCallsPerRound);
}
}  // namespace

BENCHMARK(BM_AddPointAgainstFullSolve)->Arg(3)->Arg(kFullStroke)->UseManualTime();

BENCHMARK_MAIN();
