// Run: <build>/benchmarks/recorders/bench_evaluation
// A fit as the chart's evaluation runs it, start values included: a damped oscillation over
// 1,500 samples (a full Y-t store) with the steps of the 8-bit converter, 5 parameters; and a
// discharge over as many samples, 3 parameters.
#include <benchmark/benchmark.h>
#include <cmath>
#include "fitsolver.h"

namespace {

// Readings of the converter: 51 counts per volt, rounded.
FitData Recording(FitModelKind kind, const std::vector<double>& p, double seconds)
{
    const FitModel& m = FitModelOf(kind);
    FitData d;
    for (int i = 0; i < 1500; ++i) {
        const double t = seconds * i / 1500;
        d.x.push_back(t);
        d.y.push_back(std::round(m.value(t, p.data()) * 51) / 51);
    }
    return d;
}

void DampedOscillation(benchmark::State& state)
{
    const FitData d = Recording(FitModelKind::Gedaempft, {2.0, 4.0, 0.8, 0.4, 2.5}, 10.0);
    const FitModel& m = FitModelOf(FitModelKind::Gedaempft);
    for (auto _ : state) {
        FitResult r = FitCurve(m, d);
        if (!r.ok)
            state.SkipWithError("no fit");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(DampedOscillation)->Unit(benchmark::kMillisecond);

void Discharge(benchmark::State& state)
{
    const FitData d = Recording(FitModelKind::Exponentiell, {4.8, 0.512, 0.05}, 3.0);
    const FitModel& m = FitModelOf(FitModelKind::Exponentiell);
    for (auto _ : state) {
        FitResult r = FitCurve(m, d);
        if (!r.ok)
            state.SkipWithError("no fit");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(Discharge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
