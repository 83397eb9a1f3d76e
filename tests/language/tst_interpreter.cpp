#include <QtTest>
#include <memory>
#include "interfacelink.h"
#include "interpreter.h"
#include "scriptedport.h"
#include "session.h"
#include "testhost.h"
#include "textrules.h"

namespace {
// Fake tick count in milliseconds. init resets it and makes fakeTick the tick source; cleanup
// removes the source again.
uint32_t g_tick = 100000;
uint32_t fakeTick() { return g_tick; }

// Values a scripted interface answers with; the test may change them between steps.
struct DeviceValues {
    // Returned for byte 60; the slots read it back as A-Eingang.
    int a = 0;
    // Returned for byte 58; the slots read it back as B-Eingang.
    int b = 0;
    // Returned for byte 211, the input read; bit n of this value is Eingang n.
    int inputs = 0;
};

// A connected interface that answers the three read commands and swallows the write commands.
class Device {
public:
    // Connects `link` to it.
    Device(InterfaceLink& link, DeviceValues v) : values(std::make_shared<DeviceValues>(v))
    {
        // Shared with the lambda, so that it keeps its state from one byte to the next.
        auto expectValue = std::make_shared<bool>(false);
        // The lambda holds its own share of the values, so changes made through `values` after
        // construction reach later answers.
        auto vals = values;
        dev->respond = [vals, expectValue](uint8_t byte, const ScriptedLine&) -> QByteArray {
            // The byte after 81 or 64 is a value rather than a command, so it gets no answer even
            // when it equals 60, 58 or 211.
            if (*expectValue) {
                *expectValue = false;
                return {};
            }
            switch (byte) {
            case 60: return QByteArray(1, char(vals->a));
            case 58: return QByteArray(1, char(vals->b));
            case 211: return QByteArray(1, char(vals->inputs));
            case 81:
            case 64: *expectValue = true; return {};
            default: return {};
            }
        };
        opener = std::make_unique<ScriptedOpener>(dev);
        link.OpenPort("scripted", 9600, 8, 1);
        link.ReadInputs();
    }
    std::shared_ptr<DeviceValues> values;
    std::shared_ptr<ScriptedDevice> dev = std::make_shared<ScriptedDevice>();
    std::unique_ptr<ScriptedOpener> opener;
};

QStringList program(const QStringList& body)
{
    // Wraps a body in the PROGRAMM and ENDE. lines.
    return QStringList{"PROGRAMM"} + body + QStringList{"ENDE."};
}

// Runs until the run ends, one step every `intervalMs` of the fake clock; returns the steps taken.
int runToEnd(Interpreter& interp, int intervalMs = 1, int maxSteps = 1000000)
{
    int steps = 0;
    // The step whose RunStep returns false is counted as well, so a program of n lines that ends
    // normally takes n steps.
    while (steps < maxSteps) {
        ++steps;
        // The clock moves before each step, so a pause sees intervalMs pass per step; an interval
        // of 0 freezes the clock.
        g_tick += uint32_t(intervalMs);
        if (!interp.RunStep())
            break;
    }
    return steps;
}

// Runs one statement line on its own, as line 1 of a program, with the register set to `zahl`.
void runLine(TestHost& host, Interpreter& interp, const QString& line, int zahl = 0)
{
    host.lines = program({line});
    interp.State().ProgramCounter = 1;
    interp.State().Zahl = zahl;
    interp.RunStep();
}
}  // namespace

class TstInterpreter : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        g_tick = 100000;
        // Set after the tick reset, so that every slot starts at 100000 with the interpreter
        // reading g_tick.
        SetTickSource(fakeTick);
    }
    void cleanup()
    {
        m_session.reset();
        SetTickSource(nullptr);
    }

    void initialProgramWritesInputA();
    void programWithoutEndEndsAfterLastLine();
    void calculate_data();
    void calculate();
    void bitPattern_data();
    void bitPattern();
    void outputs_data();
    void outputs();
    void toggleTwiceRestoresOutputs();
    void randomOutputFlipsOneBit();
    void randomTermIsReseededFromTheTickCount();
    void terms_data();
    void terms();
    void conditions_data();
    void conditions();
    void ctrlKeyCondition();
    void write_data();
    void write();
    void writeOfInputsReadsOncePerBit();
    void writeEndsOrBranches();
    void writePressesRecorders();
    void loops_data();
    void loops();
    void branchOnInputBit();
    void nestedBranches_data();
    void nestedBranches();
    void branchWithoutPartnerEndsRun();
    void unmatchedBlockLinesGoOn();
    void counterPastEndEndsRun();
    void waitMilliseconds_data();
    void waitMilliseconds();
    void pauseTakesItsOwnSteps();
    void pauseSurvivesStopAndRestart();
    void clockWritesTimeInRegionalForm_data();
    void clockWritesTimeInRegionalForm();
    void clockStopMeasuresAgainFromSameStart();
    void firstStepResetsState();
    void markingFollowsTheExecutingLine();
    void beepAndClear();
    void startAndFinishStatus();
    void growingCondStackStopsRun();
    void fullLoopStackStopsRun();
    void runDelayTable();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation, output bytes 0
};

void TstInterpreter::initialProgramWritesInputA()
{
    Device device(m_session->link(), {127, 0, 0});
    TestHost host(m_session->link());
    host.lines = {"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};
    Interpreter interp(host);
    interp.Start();
    // Three steps: PROGRAMM, the Schreibe line, and ENDE., whose step returns false.
    QVERIFY(interp.RunStep());
    QVERIFY(interp.RunStep());
    QVERIFY(!interp.RunStep());
    // The text is upper-cased, A-Eingang is replaced by the device value 127, and one blank is
    // appended.
    QCOMPARE(host.output, QStringList{"HALLO WELT, ANALOG A = 127 "});
    QCOMPARE(host.statuses.last(), QString(">Programm: HALLO WELT, ANALOG A = 127 "));
}

void TstInterpreter::programWithoutEndEndsAfterLastLine()
{
    TestHost host(m_session->link());
    host.lines = {"PROGRAMM", " Zahl + 1", " Zahl + 1"};
    Interpreter interp(host);
    // Without ENDE., the run stops once the counter passes the last line: three steps for three
    // lines, with two additions.
    QCOMPARE(runToEnd(interp), 3);
    QCOMPARE(interp.State().Zahl, 2);
}

void TstInterpreter::calculate_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("assign") << 0 << " Zahl = 255" << 255;
    // 250 + 10 = 260, which keeps only its low byte: 4.
    QTest::newRow("add wraps") << 250 << " Zahl + 10" << 4;
    // 5 - 10 = -5, which wraps to 251.
    QTest::newRow("subtract wraps") << 5 << " Zahl - 10" << 251;
    // 100 * 3 = 300; less 256, that gives 44.
    QTest::newRow("multiply wraps") << 100 << " Zahl * 3" << 44;
    QTest::newRow("divide truncates") << 7 << " Zahl / 2" << 3;
    QTest::newRow("divide by zero keeps Zahl") << 77 << " Zahl / 0" << 77;
    QTest::newRow("divide by negative") << 200 << " Zahl / -3" << 190;  // -66 wrapped
    // 0xF0 & 60 (0x3C) keeps 0x30.
    QTest::newRow("and") << 0xF0 << " Zahl & 60" << 0x30;
    QTest::newRow("or") << 0xF0 << " Zahl | 15" << 0xFF;
    QTest::newRow("xor") << 0xF0 << " Zahl ~ 255" << 0x0F;
    // ! inverts Zahl whatever the term is: 5 becomes 250.
    QTest::newRow("not ignores the term") << 5 << " Zahl ! 0" << 250;
    // 200 << 1 = 400, whose low byte is 144.
    QTest::newRow("shift left") << 200 << " Zahl < 1" << 144;
    // 33 & 31 = 1, so the shift is by one: 1 becomes 2.
    QTest::newRow("shift by low five bits") << 1 << " Zahl < 33" << 2;
    QTest::newRow("shift right") << 200 << " Zahl > 3" << 25;
    QTest::newRow("300 wraps to 44") << 0 << " Zahl = 300" << 44;
    // C-Eingang has no value, and the -1 stored as a byte is 255.
    QTest::newRow("no value counts -1") << 0 << " Zahl = C-Eingang" << 255;
    // Letters set, clear or keep bits, with the last letter on bit 0: OIOI on 0xFF clears bits 3
    // and 1.
    QTest::newRow("bit pattern on Zahl") << 0xFF << " Zahl = OIOI" << 0xF5;
    // $ starts a hexadecimal term.
    QTest::newRow("hex term") << 0 << " Zahl = $7f" << 127;
    QTest::newRow("0x hex term") << 0 << " Zahl = 0x1F" << 31;
    QTest::newRow("0X hex term") << 0 << " Zahl = 0X1F" << 31;
    // Only the first 11 bytes of the term are read, 00000000001, which is 1.
    QTest::newRow("term cut to 11 bytes") << 0 << " Zahl = 000000000017" << 1;
    QTest::newRow("Zahl as term") << 100 << " Zahl + Zahl" << 200;
    // A leading 0 reads as 0, and the rest of the term is ignored.
    QTest::newRow("leading zero text") << 9 << " Zahl = 0abc" << 0;
    QTest::newRow("unknown operator") << 9 << " Zahl ? 5" << 9;
    // Without the leading blank, the operator position holds a blank, which is no operator, so
    // Zahl stays 9.
    QTest::newRow("no leading blank: blank operator") << 9 << "Zahl + 5" << 9;
    QTest::newRow("nested") << 1 << " \t\tZahl + 1" << 2;
    // 255 + 2147483647 wraps at 32 bits to -2147483394, whose low byte is 254.
    QTest::newRow("sum overflows 32 bit") << 255 << " Zahl + 2147483647" << 254;
    // Keywords match in any case.
    QTest::newRow("lower case") << 3 << " zahl * 2" << 6;
}

void TstInterpreter::calculate()
{
    QFETCH(int, start);
    QFETCH(QString, line);
    QFETCH(int, expected);
    TestHost host(m_session->link());
    Interpreter interp(host);
    runLine(host, interp, line, start);
    QCOMPARE(interp.State().Zahl, expected);
}

void TstInterpreter::bitPattern_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("expected");
    QTest::newRow("OIOI on FF") << 0xFF << QByteArray("OIOI") << 0xF5;
    QTest::newRow("invert all") << 0x0F << QByteArray("TTTTTTTT") << 0xF0;
    QTest::newRow("X keeps") << 0x5A << QByteArray("XXXXXXXX") << 0x5A;
    QTest::newRow("last letter is bit 0") << 0 << QByteArray("IO") << 2;
    QTest::newRow("ninth letter has no effect") << 0 << QByteArray("IOOOOOOOO") << 0;
    QTest::newRow("empty keeps the base") << 0x12 << QByteArray() << 0x12;
    // Any letter other than O, I, T or X makes the whole pattern fail with -1.
    QTest::newRow("other letter") << 0 << QByteArray("OIA") << -1;
    QTest::newRow("digits are no pattern") << 0 << QByteArray("10") << -1;
    // A base of -1 counts as 255, and X keeps it.
    QTest::newRow("failed read as base") << -1 << QByteArray("X") << 255;
    QTest::newRow("forty letters") << 0 << QByteArray(40, 'I') << 255;
}

void TstInterpreter::bitPattern()
{
    QFETCH(int, base);
    QFETCH(QByteArray, pattern);
    QFETCH(int, expected);
    QCOMPARE(ApplyBitPattern(base, pattern), expected);
}

void TstInterpreter::outputs_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("zahl");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("analog");
    QTest::newRow("pattern") << 0xFF << 0 << " Ausgänge = OIOI" << 0xF5 << 0;
    QTest::newRow("lower case") << 0xFF << 0 << " ausgänge = oioi" << 0xF5 << 0;
    // A capital Ä does not match the ausgänge keyword, so the line does nothing.
    QTest::newRow("capital umlaut does nothing") << 0x11 << 0 << " AUSGÄNGE = 5" << 0x11 << 0;
    QTest::newRow("invert all") << 0x0F << 0 << " Ausgänge = TTTTTTTT" << 0xF0 << 0;
    QTest::newRow("number") << 0 << 0 << " Ausgänge = 15" << 15 << 0;
    // 300 is written as its low byte, 44.
    QTest::newRow("number wraps") << 0 << 0 << " Ausgänge = 300" << 44 << 0;
    // A term without a value leaves the outputs unchanged.
    QTest::newRow("no value writes nothing") << 0x5A << 0 << " Ausgänge = C-Eingang" << 0x5A << 0;
    QTest::newRow("Zahl") << 0 << 0x33 << " Ausgänge = Zahl" << 0x33 << 0;
    QTest::newRow("outputs as term") << 0x42 << 0 << " Ausgänge = Ausgänge" << 0x42 << 0;
    // Ausgang n switches bit n alone; bit 3 is 0x08.
    QTest::newRow("one on") << 0 << 0 << " Ausgang 3 = I" << 0x08 << 0;
    QTest::newRow("one on with 1") << 0 << 0 << " Ausgang 3 = 1" << 0x08 << 0;
    QTest::newRow("one off") << 0xFF << 0 << " Ausgang 3 = O" << 0xF7 << 0;
    QTest::newRow("one off with 0") << 0xFF << 0 << " Ausgang 7 = 0" << 0x7F << 0;
    QTest::newRow("toggle") << 0x04 << 0 << " Ausgang 2 = T" << 0x00 << 0;
    // A Zahl level follows bit 0 of Zahl: an odd value switches the output on, an even value
    // switches it off.
    QTest::newRow("follows odd Zahl") << 0 << 5 << " Ausgang 3 = Zahl" << 0x08 << 0;
    QTest::newRow("follows even Zahl") << 0xFF << 4 << " Ausgang 3 = Zahl" << 0xF7 << 0;
    // Levels A and P write Zahl to the analog output and leave the digital bits alone.
    QTest::newRow("analog A") << 0x0F << 77 << " Ausgang 0 = A" << 0x0F << 77;
    QTest::newRow("analog P") << 0x0F << 78 << " Ausgang 5 = P" << 0x0F << 78;
    // An unknown level changes neither the outputs nor the analog value.
    QTest::newRow("other level") << 0x0F << 0 << " Ausgang 0 = Q" << 0x0F << 0;
    QTest::newRow("nested") << 0 << 0 << " \tAusgang 1 = I" << 0x02 << 0;
    // Without "=" the level is the first letter of the statement: A, the analog output.
    QTest::newRow("no equals sign") << 0x0F << 79 << " Ausgang 3 I" << 0x0F << 79;
    // Without the leading blank, the analog output is not written.
    QTest::newRow("no equals sign, no leading blank") << 0x0F << 79 << "Ausgang 3 I" << 0x0F << 0;
}

void TstInterpreter::outputs()
{
    QFETCH(int, before);
    QFETCH(int, zahl);
    QFETCH(QString, line);
    QFETCH(int, after);
    QFETCH(int, analog);
    // Outputs are set through the link before the run, and LastOutputs reports them back.
    m_session->link().WriteOutputs(uint8_t(before));
    TestHost host(m_session->link());
    Interpreter interp(host);
    runLine(host, interp, line, zahl);
    QCOMPARE(int(m_session->link().LastOutputs()), after);
    QCOMPARE(int(m_session->link().LastAnalogOut()), analog);
    QCOMPARE(interp.State().Zahl, zahl);  // a line that only mentions Zahl leaves it alone
}

void TstInterpreter::toggleTwiceRestoresOutputs()
{
    Device device(m_session->link(), {0, 0, 0});
    m_session->link().WriteOutputs(0x5A);
    TestHost host(m_session->link());
    host.lines = program({" Ausgang 2 = T", " Ausgang 2 = T"});
    Interpreter interp(host);
    interp.State().ProgramCounter = 1;
    interp.RunStep();
    // Toggling bit 2 of 0x5A gives 0x5E, and the second toggle brings back 0x5A.
    QCOMPARE(int(m_session->link().LastOutputs()), 0x5E);
    interp.RunStep();
    QCOMPARE(int(m_session->link().LastOutputs()), 0x5A);
    // Both switchings reached the device: dout and the byte, twice (after the write of 0x5A).
    QVERIFY(device.dev->written.endsWith(QByteArray("\x51\x5E\x51\x5A", 4)));
}

void TstInterpreter::randomOutputFlipsOneBit()
{
    TestHost host(m_session->link());
    Interpreter interp(host);
    QSet<int> flipped;
    for (int i = 0; i < 64; ++i) {
        const int before = m_session->link().LastOutputs();
        // A new tick count reseeds the random choice on each pass.
        g_tick += 7;
        runLine(host, interp, " Ausgang Zufallswert = T");
        const int diff = before ^ m_session->link().LastOutputs();
        // Exactly one output changes per line.
        QCOMPARE(qPopulationCount(quint32(diff)), 1);
        flipped.insert(diff);
    }
    QVERIFY2(flipped.size() >= 4, "the output is chosen at random");
}

void TstInterpreter::randomTermIsReseededFromTheTickCount()
{
    TestHost host(m_session->link());
    Interpreter interp(host);
    QSet<int> values;
    for (int i = 0; i < 32; ++i) {
        // The random value is seeded from the tick count, so moving the count by one picks a new
        // seed.
        g_tick += 1;
        const int v = interp.TermValue("ZUFALLSWERT");
        QVERIFY(v >= 0 && v <= 255);
        QCOMPARE(interp.TermValue("ZUFALLSWERT"), v);  // same tick count, same seed, same value
        values.insert(v);
    }
    QVERIFY(values.size() >= 16);  // consecutive tick counts give unrelated values
}

void TstInterpreter::terms_data()
{
    QTest::addColumn<QByteArray>("term");
    QTest::addColumn<int>("value");
    QTest::newRow("Zahl") << QByteArray("ZAHL") << 7;
    QTest::newRow("input A") << QByteArray("A-EINGANG") << 100;
    QTest::newRow("input B") << QByteArray("B-EINGANG") << 200;
    // The keyword matches with a lower-case ä; the capital Ä row below names nothing.
    QTest::newRow("inputs") << QByteArray("EINGäNGE") << 0x28;
    QTest::newRow("outputs") << QByteArray("AUSGäNGE") << 0x81;
    // 0x28 has bits 3 and 5 set, so Eingang 3 reads 1 and Eingang 2 reads 0.
    QTest::newRow("input bit on") << QByteArray("EINGANG 3") << 1;
    QTest::newRow("input bit off") << QByteArray("EINGANG 2") << 0;
    QTest::newRow("C-Eingang has no value") << QByteArray("C-EINGANG") << -1;
    QTest::newRow("D-Eingang has no value") << QByteArray("D-EINGANG") << -1;
    QTest::newRow("unknown word") << QByteArray("HALLO") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("number") << QByteArray("42") << 42;
    // The term value keeps its sign.
    QTest::newRow("negative number") << QByteArray("-5") << -5;
    // % starts a binary term.
    QTest::newRow("binary") << QByteArray("%101") << 5;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("leading zero") << QByteArray("0HALLO") << 0;
    // When several known words appear, the last one decides.
    QTest::newRow("last found wins") << QByteArray("ZAHL A-EINGANG") << 100;
    QTest::newRow("capital umlaut names nothing") << QByteArray("EINGÄNGE") << -1;
}

void TstInterpreter::terms()
{
    QFETCH(QByteArray, term);
    QFETCH(int, value);
    // A gives 100, B gives 200, and the inputs are 0x28.
    Device device(m_session->link(), {100, 200, 0x28});
    m_session->link().WriteOutputs(0x81);
    TestHost host(m_session->link());
    Interpreter interp(host);
    interp.State().Zahl = 7;
    QCOMPARE(interp.TermValue(term), value);
}

void TstInterpreter::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("result");
    // Zahl is 50 in every row, and the device gives A 100, B 200 and inputs 0x08.
    QTest::newRow("Zahl =") << "Zahl = 50" << true;
    QTest::newRow("Zahl <") << "Zahl < 51" << true;
    QTest::newRow("Zahl > equal") << "Zahl > 50" << false;
    // & is true when both values share a bit: 50 has bit 1 set but not bit 0.
    QTest::newRow("Zahl & common bit") << "Zahl & 2" << true;
    QTest::newRow("Zahl & no common bit") << "Zahl & 1" << false;
    QTest::newRow("Zahl | zero term") << "Zahl | 0" << true;
    // ~ is true when the values differ.
    QTest::newRow("Zahl ~ same") << "Zahl ~ 50" << false;
    QTest::newRow("Zahl ~ differs") << "Zahl ~ 51" << true;
    QTest::newRow("unknown operator") << "Zahl ? 50" << false;
    QTest::newRow("no operator") << "Zahl" << false;
    QTest::newRow("Zahl as binary") << "Zahl = %110010" << true;
    QTest::newRow("Zahl < A-Eingang") << "Zahl < A-Eingang" << true;
    QTest::newRow("B-Eingang > A-Eingang") << "B-Eingang > A-Eingang" << true;
    QTest::newRow("A-Eingang =") << "A-Eingang = 100" << true;
    QTest::newRow("leading blank") << " A-Eingang = 100" << true;
    // Patterns compare bit by bit, and X skips a bit: the inputs 0x08 have bit 3 on and bit 2 off.
    QTest::newRow("pattern with X") << "Eingänge = XXXXIOXX" << true;
    QTest::newRow("pattern with X false") << "Eingänge = XXXXOXXX" << false;
    QTest::newRow("Eingänge number") << "Eingänge = 8" << true;
    QTest::newRow("input bit I") << "Eingang 3 = I" << true;
    QTest::newRow("input bit O") << "Eingang 3 = O" << false;
    QTest::newRow("input bit 0") << "Eingang 2 = 0" << true;
    QTest::newRow("input bit 1") << "Eingang 3 = 1" << true;
    QTest::newRow("input bit other state") << "Eingang 3 = X" << false;
    // 35 & 31 = 3, so this condition reads Eingang 3.
    QTest::newRow("input pin low five bits") << "Eingang 35 = I" << true;
    // A pin without a number reads pin 0, which is off.
    QTest::newRow("input pin no number reads 0") << "Eingang x = O" << true;
    QTest::newRow("C-Eingang is no subject") << "C-Eingang = 5" << false;
    QTest::newRow("no subject") << "Hallo = 5" << false;
    QTest::newRow("empty") << "" << false;
    // Tastendruck follows the host's ctrl flag, which is false here.
    QTest::newRow("no key without Ctrl") << "Tastendruck" << false;
    // Outside any loop, Durchläufe is 0.
    QTest::newRow("passes without loop are 0") << "Durchläufe = 0" << true;
    QTest::newRow("passes unequal") << "Durchläufe ! 1" << true;
    QTest::newRow("passes no number") << "Durchläufe = drei" << false;
    QTest::newRow("capital umlaut subject") << "DURCHLÄUFE = 0" << false;
    // With the clock never started, Zeit is 0.
    QTest::newRow("time stopped is 0") << "Zeit < 0.5 Sekunden" << true;
    // Zeit accepts only a number with a point, so 1,5 makes the condition false.
    QTest::newRow("time no number") << "Zeit < 1,5 Sekunden" << false;
}

void TstInterpreter::conditions()
{
    QFETCH(QString, condition);
    QFETCH(bool, result);
    Device device(m_session->link(), {100, 200, 0x08});
    TestHost host(m_session->link());
    Interpreter interp(host);
    interp.State().Zahl = 50;
    // EvalCondition gets the text upper-cased in ASCII only.
    QCOMPARE(interp.EvalCondition(UpperAscii(condition.toUtf8())), result);
}

void TstInterpreter::ctrlKeyCondition()
{
    TestHost host(m_session->link());
    host.lines = program({" Wenn Tastendruck Dann", " \tSchreibe ja", " Sonst", " \tSchreibe nein", " EndeWenn"});
    Interpreter interp(host);
    host.ctrl = true;
    runToEnd(interp);
    host.ctrl = false;
    interp.State().ProgramCounter = 0;
    runToEnd(interp);
    QCOMPARE(host.output, (QStringList{"JA ", "NEIN "}));
}

void TstInterpreter::write_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("initial program line") << " Schreibe Hallo Welt, Analog A = A-Eingang" << "HALLO WELT, ANALOG A = 127 ";
    // Names are replaced by values in any case: Zahl 12, B 3, inputs 0x20 = 32; the capital umlaut
    // gives 32 here as well.
    QTest::newRow("values") << " Schreibe zahl B-Eingang eingänge EINGÄNGE" << "12 3 32 32 ";
    // A lone 0 after the keyword is dropped, which leaves only the appended blank.
    QTest::newRow("zero after the keyword") << " Schreibe 0" << " ";
    QTest::newRow("zero dropped before digits") << " Schreibe 05" << "5 ";
    // 0x20 has only bit 5 set.
    QTest::newRow("input bit on") << " Schreibe Eingang 5" << "1 ";
    QTest::newRow("input bit off") << " Schreibe Eingang 4" << "0 ";
    // Blanks inside and at the end are kept, and each output gets one more blank.
    QTest::newRow("double blank") << " Schreibe a  b" << "A  B ";
    QTest::newRow("trailing blank") << " Schreibe a " << "A  ";
    QTest::newRow("nested") << " \tSchreibe Zahl" << "12 ";
    QTest::newRow("without leading blank") << "Schreibe Zahl" << "12 ";
    QTest::newRow("passes without loop") << " Schreibe Durchläufe" << "0 ";
    // Only ASCII letters are upper-cased.
    QTest::newRow("umlauts stay as typed") << " Schreibe Grüße" << "GRüßE ";
    QTest::newRow("U+FEFF in front of the text stays")
        << QString(" Schreibe ") + QChar(0xFEFF) + "Hallo" << QString(QChar(0xFEFF)) + "HALLO ";
    // Zahlen stays as text, because a name counts only as a whole word.
    QTest::newRow("word must match whole") << " Schreibe Zahlen" << "ZAHLEN ";
    QTest::newRow("nothing after the keyword") << " Schreibe " << " ";
    QTest::newRow("time while stopped") << " Schreibe Zeit" << "0 ";
}

void TstInterpreter::write()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    // The device gives A 127, B 3 and inputs 0x20, and runLine sets Zahl to 12.
    Device device(m_session->link(), {127, 3, 0x20});
    TestHost host(m_session->link());
    Interpreter interp(host);
    runLine(host, interp, line, 12);
    QCOMPARE(host.output, QStringList{text});
    QCOMPARE(host.statuses.last(), ">Programm: " + text);
}

void TstInterpreter::writeOfInputsReadsOncePerBit()
{
    Device device(m_session->link(), {0, 0, 0x02});
    TestHost host(m_session->link());
    Interpreter interp(host);
    // Counted from here, because connecting the device has already sent input reads.
    const int before = device.dev->written.count(char(211));
    runLine(host, interp, " Schreibe Eingang 1 Eingang 1 Eingang 0");
    QCOMPARE(host.output, QStringList{"1 1 0 "});
    // Bit 1 is read once and used twice, and bit 0 is read once.
    QCOMPARE(device.dev->written.count(char(211)) - before, 2);
}

void TstInterpreter::writeEndsOrBranches()
{
    TestHost host(m_session->link());
    Interpreter interp(host);
    // "Dann" in the text runs a branch start with the condition EIBE, which is false; with no
    // partner line the run ends.
    host.lines = program({" Schreibe Dann", " Zahl + 1"});
    interp.State().ProgramCounter = 1;
    QVERIFY(!interp.RunStep());
    QCOMPARE(host.output, QStringList{"DANN "});
    QCOMPARE(interp.State().CondStack.size(), size_t(1));
    QCOMPARE(interp.State().CondStack.back().result, false);
    // "Ende." in any case ends the program after writing.
    host.lines = program({" Schreibe Ende.", " Zahl + 1"});
    interp.State().ProgramCounter = 1;
    QVERIFY(!interp.RunStep());
    QCOMPARE(host.output.last(), QString("ENDE. "));
    // A text that names an output and a level switches a random output.
    m_session->link().WriteOutputs(0);
    runLine(host, interp, " Schreibe Ausgang 3 = I");
    QCOMPARE(qPopulationCount(quint32(m_session->link().LastOutputs())), 1);
    QCOMPARE(host.output.last(), QString("AUSGANG 3 = I "));
}

void TstInterpreter::writePressesRecorders()
{
    TestHost host(m_session->link());
    Interpreter interp(host);
    runLine(host, interp, " Schreibe TY-Schreiber");
    runLine(host, interp, " Schreibe Bit-Schreiber");
    runLine(host, interp, " Schreibe XY-Schreiber und TY-Schreiber");
    using R = ProgramHost::Recorder;
    // The third line presses YT before XY, although XY comes first in its text.
    QCOMPARE(host.recorderPresses, (QList<R>{R::YT, R::Bit, R::YT, R::XY}));
    QCOMPARE(host.output.first(), QString("TY-SCHREIBER "));
    QCOMPARE(host.output.at(1), QString("BIT-SCHREIBER "));
}

void TstInterpreter::loops_data()
{
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<int>("zahl");
    // Bis checks after each pass, so Durchläufe = 3 runs the body three times.
    QTest::newRow("Durchläufe = 3") << QStringList{" Wiederhole", " \tZahl + 1", " Bis Durchläufe = 3"} << 3;
    // Durchläufe > 3 needs a fourth pass.
    QTest::newRow("Durchläufe > 3") << QStringList{" Wiederhole", " \tZahl + 1", " Bis Durchläufe > 3"} << 4;
    // Zahl climbs by five until it reaches 25, the first value above 20.
    QTest::newRow("Zahl condition") << QStringList{" Wiederhole", " \tZahl + 5", " Bis Zahl > 20"} << 25;
    // The inner loop counts 1 and 2 in each of the three outer passes: 2 * 3 = 6.
    QTest::newRow("nested loops count their own passes")
        << QStringList{" Wiederhole", " \tWiederhole", " \t\tZahl + 1", " \tBis Durchläufe = 2",
                       " Bis Durchläufe = 3"}
        << 6;
}

void TstInterpreter::loops()
{
    QFETCH(QStringList, body);
    QFETCH(int, zahl);
    TestHost host(m_session->link());
    host.lines = program(body);
    Interpreter interp(host);
    interp.Start();
    runToEnd(interp);
    QCOMPARE(interp.State().Zahl, zahl);
    // A loop that has ended leaves no entry on the stack.
    QVERIFY(interp.State().LoopStack.empty());
}

void TstInterpreter::branchOnInputBit()
{
    Device device(m_session->link(), {0, 0, 0x08});
    TestHost host(m_session->link());
    host.lines = program({" Wenn Eingang 3 = I Dann", " \tSchreibe an", " Sonst", " \tSchreibe aus", " EndeWenn"});
    Interpreter interp(host);
    runToEnd(interp);
    // Changing the shared values switches the input for the second run.
    device.values->inputs = 0x00;
    interp.State().ProgramCounter = 0;
    runToEnd(interp);
    QCOMPARE(host.output, (QStringList{"AN ", "AUS "}));
    // Each EndeWenn removes the entry of its Wenn.
    QVERIFY(interp.State().CondStack.empty());
}

void TstInterpreter::nestedBranches_data()
{
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<QStringList>("output");
    QTest::newRow("inner block in the else part")
        << QStringList{" Wiederhole",
                       " \tZahl + 1",
                       " \tWenn Zahl = 1 Dann",
                       " \t\tSchreibe eins",
                       " \tSonst",
                       " \t\tWenn Zahl = 2 Dann",
                       " \t\t\tSchreibe zwei",
                       " \t\tSonst",
                       " \t\t\tSchreibe mehr",
                       " \t\tEndeWenn",
                       " \tEndeWenn",
                       " Bis Durchläufe = 3"}
        << QStringList{"EINS ", "ZWEI ", "MEHR "};
    QTest::newRow("inner block in the then part")
        << QStringList{" Wiederhole",
                       " \tZahl + 1",
                       " \tWenn Zahl > 1 Dann",
                       " \t\tWenn Zahl = 2 Dann",
                       " \t\t\tSchreibe zwei",
                       " \t\tSonst",
                       " \t\t\tSchreibe drei",
                       " \t\tEndeWenn",
                       " \tSonst",
                       " \t\tSchreibe eins",
                       " \tEndeWenn",
                       " Bis Durchläufe = 3"}
        << QStringList{"EINS ", "ZWEI ", "DREI "};
    QTest::newRow("passes written")
        << QStringList{" Wiederhole", " \tSchreibe Durchläufe", " Bis Durchläufe > 2"}
        << QStringList{"1 ", "2 ", "3 "};
    // Zahl runs 1, 2, 3; only at 2 is the Wenn true, and Schreibe Zahl after EndeWenn runs on
    // every pass.
    QTest::newRow("without Sonst a false condition jumps to EndeWenn")
        << QStringList{" Wiederhole", " \tZahl + 1", " \tWenn Zahl = 2 Dann", " \t\tSchreibe zwei",
                       " \tEndeWenn", " \tSchreibe Zahl", " Bis Durchläufe = 3"}
        << QStringList{"1 ", "ZWEI ", "2 ", "3 "};
}

void TstInterpreter::nestedBranches()
{
    QFETCH(QStringList, body);
    QFETCH(QStringList, output);
    TestHost host(m_session->link());
    host.lines = program(body);
    Interpreter interp(host);
    runToEnd(interp);
    QCOMPARE(host.output, output);
    QVERIFY(interp.State().CondStack.empty());
    QVERIFY(interp.State().LoopStack.empty());
}

void TstInterpreter::branchWithoutPartnerEndsRun()
{
    TestHost host(m_session->link());
    Interpreter interp(host);
    // False condition, no Sonst or EndeWenn at the Wenn's level.
    host.lines = program({" Wenn Zahl = 1 Dann", " \tSchreibe x", " \tEndeWenn", " Zahl + 1"});
    // Two steps: PROGRAMM, then the Wenn, which finds no partner at its own level and ends the
    // run; the tabbed EndeWenn does not count.
    QCOMPARE(runToEnd(interp), 2);
    QVERIFY(host.output.isEmpty());
    QCOMPARE(interp.State().Zahl, 0);
    // True condition, then a Sonst whose EndeWenn is missing.
    host.lines = program({" Wenn Zahl = 0 Dann", " Sonst", " Zahl + 1"});
    interp.State().ProgramCounter = 0;
    // Three steps: PROGRAMM, the Wenn, and the Sonst, which finds no EndeWenn and ends the run, so
    // Zahl + 1 never runs.
    QCOMPARE(runToEnd(interp), 3);
    QCOMPARE(interp.State().Zahl, 0);
    // A Wenn on the last line has nothing to scan.
    host.lines = {"PROGRAMM", " Wenn Zahl = 1 Dann"};
    interp.State().ProgramCounter = 0;
    // The two steps are PROGRAMM and the Wenn.
    QCOMPARE(runToEnd(interp), 2);
}

void TstInterpreter::unmatchedBlockLinesGoOn()
{
    TestHost host(m_session->link());
    host.lines = program({" Bis Zahl = 5", " Zahl + 1", " Sonst", " Zahl + 1", " EndeWenn", " Zahl + 1"});
    Interpreter interp(host);
    // Bis, Sonst and EndeWenn without opening lines are passed over: eight steps for eight lines,
    // with three additions.
    QCOMPARE(runToEnd(interp), 8);
    QCOMPARE(interp.State().Zahl, 3);
}

void TstInterpreter::counterPastEndEndsRun()
{
    TestHost host(m_session->link());
    host.lines = program({" Zahl + 1", " Zahl + 1"});
    Interpreter interp(host);
    interp.RunStep();
    interp.RunStep();
    host.lines = host.lines.mid(0, 1);  // lines deleted while the program runs
    // Only PROGRAMM is left, so the counter lies past the end and the run stops before the second
    // addition.
    QVERIFY(!interp.RunStep());
    QCOMPARE(interp.State().Zahl, 1);
    host.lines.clear();
    interp.State().ProgramCounter = 0;
    // An empty program ends at once.
    QVERIFY(!interp.RunStep());
}

void TstInterpreter::waitMilliseconds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("composed") << " Warte 2.0 Sekunden" << 2000;
    QTest::newRow("comma") << " Warte 2,5 Sekunden" << 2500;
    // Without a number the pause is 0 ms.
    QTest::newRow("no number") << " Warte Sekunden" << 0;
    // 0.0005 s is 0.5 ms and rounds to the even 0; 0.0015 s is 1.5 ms and rounds to 2.
    QTest::newRow("half rounds to even down") << " Warte 0.0005 Sekunden" << 0;
    QTest::newRow("half rounds to even up") << " Warte 0.0015 Sekunden" << 2;
    QTest::newRow("exponent") << " Warte 1e1 Sekunden" << 10000;
    // Values beyond the int range are cut to 2147483647.
    QTest::newRow("beyond 32 bit is cut") << " Warte 1e99 Sekunden" << 2147483647;
    // Negative values are stored as they are.
    QTest::newRow("negative") << " Warte -1 Sekunden" << -1000;
}

void TstInterpreter::waitMilliseconds()
{
    QFETCH(QString, line);
    QFETCH(int, waitMs);
    TestHost host(m_session->link());
    Interpreter interp(host);
    runLine(host, interp, line);
    QCOMPARE(interp.State().WaitMs, waitMs);
}

void TstInterpreter::pauseTakesItsOwnSteps()
{
    TestHost host(m_session->link());
    host.lines = program({" Warte 1 Sekunden", " Zahl + 1"});
    Interpreter interp(host);
    // Each step moves the clock by 200 ms first.
    const auto step = [&] {
        g_tick += 200;
        return interp.RunStep();
    };
    step();  // PROGRAMM
    step();  // Warte: the pause starts now
    QCOMPARE(interp.State().WaitMs, 1000);
    for (int i = 0; i < 4; ++i) {  // 200..800 ms: only watching the time
        QVERIFY(step());
        // The counter stays on the line after Warte while the pause runs.
        QCOMPARE(interp.State().ProgramCounter, 2);
        QCOMPARE(interp.State().WaitMs, 1000);
    }
    QVERIFY(step());  // 1000 ms: the pause ends, still no line
    QCOMPARE(interp.State().WaitMs, 0);
    QCOMPARE(interp.State().Zahl, 0);
    step();  // the next line runs in the following event
    QCOMPARE(interp.State().Zahl, 1);
}

void TstInterpreter::pauseSurvivesStopAndRestart()
{
    TestHost host(m_session->link());
    host.lines = program({" Zahl + 1", " Warte 10 Sekunden", " Zahl + 1"});
    Interpreter interp(host);
    interp.Start();
    // Three steps of 100 ms each.
    runToEnd(interp, 100, 3);  // PROGRAMM, Zahl + 1, Warte
    QCOMPARE(interp.State().Zahl, 1);
    interp.Finish();  // stopped during the pause ...
    interp.Start();   // ... and started again at once
    g_tick += 9999;   // 9999 ms after the Warte line
    // 9999 ms falls short of the 10 s pause, so this step only watches the time.
    QVERIFY(interp.RunStep());
    QCOMPARE(interp.State().ProgramCounter, 0);
    QCOMPARE(interp.State().Zahl, 1);  // line 0 has not run, so nothing was reset either
    g_tick += 1;
    QVERIFY(interp.RunStep());  // ten seconds have passed: the pause ends
    QCOMPARE(interp.State().WaitMs, 0);
    QVERIFY(interp.RunStep());  // line 0 of the new run resets the register
    QCOMPARE(interp.State().Zahl, 0);
    QCOMPARE(interp.State().ProgramCounter, 1);
}

void TstInterpreter::clockWritesTimeInRegionalForm_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "2,4 ";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "2.4 ";
    // A locale with its own digits still gets ASCII digits; only the separator is its own.
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << "2\u066b4 ";
}

void TstInterpreter::clockWritesTimeInRegionalForm()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    TestHost host(m_session->link());
    host.lines = program({" Uhr Start", " Warte 2 Sekunden", " Uhr Stop", " Schreibe Zeit"});
    Interpreter interp(host);
    interp.setLocale(locale);
    // 200 ms steps: Uhr Start at 400, Warte at 600, the pause ends at 2600, Uhr Stop at 2800.
    runToEnd(interp, 200);
    // 2800 - 400 = 2400 ms, shown as 2.4 with the locale's separator.
    QCOMPARE(host.output, QStringList{text});
}

void TstInterpreter::clockStopMeasuresAgainFromSameStart()
{
    TestHost host(m_session->link());
    host.lines = program({" Uhr Start", " Uhr Stop", " Uhr Stop", " Schreibe Zeit"});
    Interpreter interp(host);
    interp.setLocale(QLocale::c());
    interp.RunStep();
    g_tick += 1;
    // Uhr Start takes the current tick as its start.
    interp.RunStep();  // Uhr Start
    g_tick += 1500;
    interp.RunStep();  // 1.5 s
    // 1500 ms after the start gives 1.5 s, and stopping clears ClockRunning.
    QCOMPARE(interp.State().KeptTime, 1.5);
    QCOMPARE(interp.State().ClockRunning, false);
    g_tick += 1000;
    interp.RunStep();  // again from the same start
    // 1500 + 1000 ms after the first start gives 2.5.
    QCOMPARE(interp.State().KeptTime, 2.5);
    g_tick += 5000;  // stopped: Zeit stays
    // The kept time is used while the clock is stopped.
    QVERIFY(interp.EvalCondition("ZEIT = 2.5 SEKUNDEN"));
    interp.RunStep();
    QCOMPARE(host.output, QStringList{"2.5 "});
}

void TstInterpreter::firstStepResetsState()
{
    TestHost host(m_session->link());
    host.lines = program({" Zahl + 1"});
    Interpreter interp(host);
    InterpreterState& s = interp.State();
    s.Zahl = 9;
    s.KeptTime = 4.0;
    s.ClockRunning = true;
    s.ClockStart = 123;
    s.LoopStack.push_back({1, 1});
    s.CondStack.push_back({true, 0});
    m_session->link().WriteOutputs(0x3C);
    // The PROGRAMM line resets the register, the kept time, the clock flag and both stacks.
    interp.RunStep();
    QCOMPARE(s.Zahl, 0);
    QCOMPARE(s.KeptTime, 0.0);
    QCOMPARE(s.ClockRunning, false);
    QCOMPARE(s.ClockStart, 123.0);  // not reset
    QVERIFY(s.LoopStack.empty());
    QVERIFY(s.CondStack.empty());
    // Outputs are left as they were.
    QCOMPARE(int(m_session->link().LastOutputs()), 0x3C);
}

void TstInterpreter::markingFollowsTheExecutingLine()
{
    TestHost host(m_session->link());
    host.lines = program({" Wiederhole", " \tZahl + 1", " Bis Zahl = 2"});
    Interpreter interp(host);
    while (true) {
        const int executing = interp.State().ProgramCounter;
        const bool more = interp.RunStep();
        // Each step marks only the line it ran and clears the mark of the line before.
        QCOMPARE(host.marked, QSet<int>{executing});
        if (!more)
            break;
    }
    TestHost quiet(m_session->link());
    quiet.lines = host.lines;
    Interpreter unmarked(quiet);
    // With Markiert off, the host's marks are never touched.
    unmarked.State().Markiert = false;
    quiet.marked = {3};  // the user's own selection
    runToEnd(unmarked);
    QCOMPARE(quiet.marked, QSet<int>{3});
}

void TstInterpreter::beepAndClear()
{
    TestHost host(m_session->link());
    host.lines = program({" Schreibe a", " SignalTon", " Neues Blatt", " Schreibe b"});
    Interpreter interp(host);
    runToEnd(interp);
    QCOMPARE(host.beeps, 1);
    QCOMPARE(host.clears, 1);
    // Neues Blatt cleared A, so only B, written after it, remains.
    QCOMPARE(host.output, QStringList{"B "});
}

void TstInterpreter::startAndFinishStatus()
{
    TestHost host(m_session->link());
    host.lines = program({});
    Interpreter interp(host);
    interp.State().ProgramCounter = 1;
    // Start moves the counter back to 0 and reports the start in the status.
    interp.Start();
    QCOMPARE(interp.State().ProgramCounter, 0);
    QCOMPARE(host.statuses.last(), QString(" Programm gestartet"));
    runToEnd(interp);
    interp.Finish();
    QCOMPARE(host.statuses.last(), QString(" Programm beendet"));
}

void TstInterpreter::growingCondStackStopsRun()
{
    // A Wenn without EndeWenn inside a loop leaves one entry per pass.
    TestHost host(m_session->link());
    host.lines = program({" Wiederhole", " \tWenn Zahl = 0 Dann", " Bis Zahl = 1"});
    Interpreter interp(host);
    interp.Start();
    // Interval 0 freezes the clock, and the run must stop on its own long before the step limit of
    // runToEnd.
    const int steps = runToEnd(interp, 0, 1000000);
    QVERIFY(steps < 1000000);
    // One entry is added per pass, until MaxStackEntries is reached and the run stops.
    QCOMPARE(interp.State().CondStack.size(), Interpreter::MaxStackEntries);
    QVERIFY(interp.AbortReason().contains("100000"));
    interp.Finish();
    // Finish shows the abort reason instead of the normal end message.
    QCOMPARE(host.statuses.last(), interp.AbortReason());
    // The next start runs normally again.
    host.lines = program({" Zahl + 1"});
    interp.Start();
    runToEnd(interp);
    QCOMPARE(interp.State().Zahl, 1);
    interp.Finish();
    QCOMPARE(host.statuses.last(), QString(" Programm beendet"));
}

void TstInterpreter::fullLoopStackStopsRun()
{
    TestHost host(m_session->link());
    host.lines = program({" Zahl + 1", " Wiederhole", " Zahl + 1"});
    Interpreter interp(host);
    interp.RunStep();
    interp.State().LoopStack.assign(Interpreter::MaxStackEntries, LoopEntry{1, 1});
    // Zahl + 1 still runs with the stack full.
    QVERIFY(interp.RunStep());
    QVERIFY(!interp.RunStep());  // the Wiederhole would be entry 100001
    QCOMPARE(interp.State().LoopStack.size(), Interpreter::MaxStackEntries);
    // The status names the statement that hit the limit.
    QVERIFY(host.statuses.last().contains("Wiederhole"));
    QCOMPARE(interp.State().Zahl, 1);
}

void TstInterpreter::runDelayTable()
{
    QCOMPARE(RunDelayMs(RunDelayStartPosition), 200);
    // Positions map to step delays: position 0 gives 1 ms and position 3 gives 50 ms.
    QCOMPARE(RunDelayMs(0), 1);
    // Position 7 gives 1000 ms, and 99, beyond it, gives the same.
    QCOMPARE(RunDelayMs(7), 1000);
    QCOMPARE(RunDelayMs(3), 50);
    QCOMPARE(RunDelayMs(99), 1000);
}

QTEST_GUILESS_MAIN(TstInterpreter)
#include "tst_interpreter.moc"
