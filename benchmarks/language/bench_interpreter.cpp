// Steps per second of RunStep on programs that only calculate (no device exchange), in simulation.
#include <benchmark/benchmark.h>
#include <QStringList>
#include "interpreter.h"
#include "session.h"

namespace {
class BenchHost final : public ProgramHost {
public:
    BenchHost(InterfaceLink& link, const QStringList& l) : m_link(link)
    {
        for (const QString& s : l)
            lines.append(s.toUtf8());
    }
    QList<QByteArray> lines;
    int lineCount() const override { return int(lines.size()); }
    QByteArray line(int index) const override { return lines.at(index); }
    void appendOutput(const QString&) override {}
    void clearOutput() override {}
    void setStatus(const QString&) override {}
    void setLineMarked(int, bool) override {}
    void pressRecorderButton(Recorder) override {}
    bool ctrlKeyDown() const override { return false; }
    void beep() override {}
    InterfaceLink& link() override { return m_link; }

private:
    InterfaceLink& m_link;
};

void runSteps(benchmark::State& state, const QStringList& lines, bool marked)
{
    Session session;
    BenchHost host(session.link(), lines);
    Interpreter interp(host);
    interp.State().Markiert = marked;
    interp.Start();
    for (auto _ : state) {
        if (!interp.RunStep())
            state.SkipWithError("the endless loop ended");
    }
    state.SetItemsProcessed(state.iterations());  // items/s = steps per second
    benchmark::DoNotOptimize(interp.State().Zahl);
}

// An endless loop of calculations, as the composer writes it.
const QStringList kCalcLoop{"PROGRAMM",     " Wiederhole",      " \tZahl + 5",   " \tZahl * 3",
                            " \tZahl ~ OIOI", " \tZahl = Zahl",   " \tZahl < 1",   " \tZahl / 7",
                            " Bis Zahl = 256", "ENDE."};

// The same with a branch in the body, so the forward scan of Wenn and Sonst is included.
const QStringList kBranchLoop{"PROGRAMM",          " Wiederhole",          " \tZahl + 1",
                              " \tWenn Zahl < 128 Dann", " \t\tZahl + 3",        " \tSonst",
                              " \t\tZahl - 1",     " \tEndeWenn",          " Bis Durchläufe < 0",
                              "ENDE."};
}  // namespace

static void BM_RunStepCalculations(benchmark::State& state)
{
    runSteps(state, kCalcLoop, state.range(0) != 0);
}
BENCHMARK(BM_RunStepCalculations)->Arg(0)->Arg(1)->ArgName("marked");

static void BM_RunStepBranches(benchmark::State& state)
{
    runSteps(state, kBranchLoop, false);
}
BENCHMARK(BM_RunStepBranches);

BENCHMARK_MAIN();
