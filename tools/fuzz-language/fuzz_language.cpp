// libFuzzer entry point: random program texts run through the interpreter with a scripted window,
// for a bounded number of steps. Any crash, hang or undefined behaviour is a finding.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include "interpreter.h"
#include "programfile.h"
#include "session.h"
#include "textrules.h"

namespace {
constexpr int kMaxSteps = 4000;

uint32_t g_tick = 0;
uint32_t fuzzTick() { return g_tick; }

class FuzzHost final : public ProgramHost {
public:
    explicit FuzzHost(InterfaceLink& link) : m_link(link) {}
    ProgramLines lines;
    bool ctrl = false;
    qsizetype written = 0;

    int lineCount() const override { return int(lines.size()); }
    QByteArray line(int index) const override { return lines.at(index); }
    void appendOutput(const QString& text) override { written += text.size(); }
    void clearOutput() override { written = 0; }
    void setStatus(const QString& text) override { written += text.size(); }
    void setLineMarked(int index, bool) override
    {
        if (index < 0 || index >= lines.size())
            __builtin_trap();  // the interpreter must only name lines that exist
    }
    void pressRecorderButton(Recorder) override {}
    bool ctrlKeyDown() const override { return ctrl; }
    void beep() override {}
    InterfaceLink& link() override { return m_link; }

private:
    InterfaceLink& m_link;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: clock step per event and the Ctrl key; the rest is the program text.
    const uint8_t control = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Session session;  // each input on a device in its start state
    SetTickSource(fuzzTick);
    g_tick = 0xFFFFF000u;  // runs across the wrap-around of the 32-bit tick count

    FuzzHost host(session.link());
    host.lines = SplitProgramLines(text);
    host.ctrl = control & 0x80;
    Interpreter interp(host);
    interp.State().Markiert = control & 0x40;
    interp.Start();
    const uint32_t stepMs = control & 0x3F;
    for (int i = 0; i < kMaxSteps; ++i) {
        g_tick += stepMs;
        if (!interp.RunStep())
            break;
        // Every lasting value of the state stays in its range.
        const InterpreterState& s = interp.State();
        if (s.Zahl < 0 || s.Zahl > 255 || s.LoopStack.size() > Interpreter::MaxStackEntries
            || s.CondStack.size() > Interpreter::MaxStackEntries)
            __builtin_trap();
        if (i % 64 == 0) {  // and in the middle of a run the program may change under it
            if (!host.lines.isEmpty() && (control & 0x20))
                host.lines.removeLast();
        }
    }
    interp.Finish();

    // The helpers on their own, with the raw bytes as text.
    const QByteArray upper = UpperAscii(text);
    interp.EvalCondition(upper);
    interp.TermValue(BytesAt(upper, 1, 11));
    ApplyBitPattern(-1, upper);
    ParseWholeNumber(text);
    ParseDecimal(text);
    SetTickSource(nullptr);
    return 0;
}
