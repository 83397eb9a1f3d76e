#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include "connectionstate.h"
#include "voltsdivisor.h"
#include "contrast.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "latestreads.h"
#include "lbrovant1.h"
#include "programpage.h"
#include "projectorpicture.h"
#include "projectorpolling.h"
#include "projectorview.h"
#include "bitpage.h"
#include "recorder.h"
#include "scriptedport.h"
#include "session.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fixedTick() { return g_tick; }

QImage picture(QSize size, const ProjectorValues& v)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    PaintProjector(p, LayoutProjector(size, 1.0, SimulatedLook(v.mode)), v);
    return image;
}

// The rows of `area` that hold a pixel differing from the background: the height of the ink there.
int inkRows(const QImage& image, const QRect& area)
{
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != ProjectorColors::kBackground) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// Pixels of `area` drawn in exactly `colour`.
int pixelsOf(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Rows of the picture in which the columns [left, right) hold a pixel brighter than the
// background: the height of the ink there.
int inkHeight(const QImage& image, int left, int right, const QRect& rows)
{
    int top = -1, bottom = -1;
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// A point inside a lamp or output place, beside its centred bit number.
QPoint besideNumber(const QRect& r)
{
    return QPoint(r.left() + r.width() / 6, r.center().y());
}

ProjectorValues sample()
{
    ProjectorValues v;
    v.a = 120;
    v.b = 255;
    v.inputs = 0xA5;
    v.outputs = 0x0C;
    return v;
}
}  // namespace

class TstProjector : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        SetTickSource(nullptr);
    }
    void cleanup()
    {
        m_session.reset();
        SetTickSource(nullptr);
    }

    void voltText_data();
    void voltText();
    void pollingRule_data();
    void pollingRule();
    void freshnessRule_data();
    void freshnessRule();
    void valuesCarryTheirAge();
    void oldValuesAreGreyWithTheirAge();
    void simulatedValuesAreUnmistakable_data();
    void simulatedValuesAreUnmistakable();
    void textContrastAtLeastSevenToOne();
    void digitsScaleWithTheView_data();
    void digitsScaleWithTheView();
    void lampsAndOutputsShowTheBits();
    void changedAreasCoverEveryChange_data();
    void changedAreasCoverEveryChange();
    void viewShowsSimulatedReads();
    void viewShowsTheDevicesReadsAndState();
    void viewFollowsTheVoltageScale();
    void keysOpenAndClose();
    void entryBesideTheStatusLineOpensIt();
    void pollingFollowsTheViewWhileNothingElseReads();
    void viewGreysWhatRecordingsAndProgramsLeaveUnread();
    void viewReadsBesideASlowCursor();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

void TstProjector::voltText_data()
{
    QTest::addColumn<QChar>("input");
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("lowVoltage");
    QTest::addColumn<QString>("text");
    QTest::newRow("A 120 at 5 V") << QChar('A') << 120 << false << "A  2,35 V";
    QTest::newRow("B full scale") << QChar('B') << 255 << false << "B  5,00 V";
    QTest::newRow("zero") << QChar('A') << 0 << false << "A  0,00 V";
    QTest::newRow("128 at 3,3 V") << QChar('A') << 128 << true << "A  1,66 V";
    QTest::newRow("full scale at 3,3 V") << QChar('B') << 255 << true << "B  3,30 V";
    QTest::newRow("nothing read yet") << QChar('B') << -1 << false << "B  –,–– V";
}

void TstProjector::voltText()
{
    QFETCH(QChar, input);
    QFETCH(int, raw);
    QFETCH(bool, lowVoltage);
    QFETCH(QString, text);
    QCOMPARE(ProjectorVoltText(input, raw, ChannelScale::Volts(VoltsDivisorFor(lowVoltage))), text);
}

void TstProjector::pollingRule_data()
{
    QTest::addColumn<bool>("ioTab");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("others");
    QTest::addColumn<bool>("polls");
    QTest::newRow("I/O tab") << true << false << false << false << true;
    QTest::newRow("I/O tab beside a recording") << true << false << false << true << true;
    QTest::newRow("I/O tab, Messungen Stop") << true << true << true << false << false;
    QTest::newRow("other tab") << false << false << false << false << false;
    QTest::newRow("other tab, view open") << false << false << true << false << true;
    QTest::newRow("view open, recorder or program reads") << false << false << true << true << false;
    QTest::newRow("view open, Messungen Stop") << false << true << true << false << false;
}

void TstProjector::pollingRule()
{
    QFETCH(bool, ioTab);
    QFETCH(bool, stopped);
    QFETCH(bool, view);
    QFETCH(bool, others);
    QFETCH(bool, polls);
    PollingSituation s;
    s.ioTabShown = ioTab;
    s.measurementsStopped = stopped;
    s.projectorOpen = view;
    s.recordingOrProgram = others;
    QCOMPARE(PollingRuns(s), polls);
    QCOMPARE(PolledValues(s), polls ? int(PollAll) : 0);
}

// Per value: whether the polling reads it for the view, and how the view labels it at its age.
void TstProjector::freshnessRule_data()
{
    QTest::addColumn<QString>("tab");         // "io", "start", or "xy <cursor interval>"
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("stopped");        // "Messungen Stop"
    QTest::addColumn<bool>("recording");      // a recording or a running program
    QTest::addColumn<int>("value");           // PolledValue
    QTest::addColumn<int>("ageMs");           // -1: never read
    QTest::addColumn<bool>("viewReads");
    QTest::addColumn<QString>("shown");       // empty: live

    QTest::newRow("start tab, view reads A") << "start" << true << false << false << int(PollA) << 40 << true << "";
    QTest::newRow("I/O tab, view closed") << "io" << false << false << false << int(PollInputs) << 60 << true << "";
    QTest::newRow("I/O tab beside a recording reads all") << "io" << true << false << true << int(PollB) << 90 << true << "";
    QTest::newRow("start tab, view closed: nobody reads") << "start" << false << false << false << int(PollA) << 5000 << false << "vor 5 s";
    QTest::newRow("Y-t recording reads A") << "start" << true << false << true << int(PollA) << 50 << false << "";
    QTest::newRow("Y-t recording leaves the inputs") << "start" << true << false << true << int(PollInputs) << 10000 << false << "vor 10 s";
    QTest::newRow("bit recording leaves A") << "start" << true << false << true << int(PollA) << 3000 << false << "vor 3 s";
    QTest::newRow("program never read B") << "start" << true << false << true << int(PollB) << -1 << false << "—";
    QTest::newRow("program leaves the inputs a while") << "start" << true << false << true << int(PollInputs) << 125000 << false << "vor 2 min";
    QTest::newRow("X-Y tab, very slow cursor: view reads A") << "xy 60000" << true << false << false << int(PollA) << 8000 << true << "vor 8 s";
    QTest::newRow("X-Y tab, cursor each second: view reads B") << "xy 1000" << true << false << false << int(PollB) << 1001 << true << "vor 1 s";
    QTest::newRow("X-Y tab, fast cursor keeps A") << "xy 100" << true << false << false << int(PollA) << 80 << false << "";
    QTest::newRow("X-Y tab, fast cursor: view reads the inputs") << "xy 100" << true << false << false << int(PollInputs) << 30 << true << "";
    QTest::newRow("X-Y recording adds no exchange") << "xy 60000" << true << false << true << int(PollA) << 30000 << false << "vor 30 s";
    QTest::newRow("Messungen Stop: nothing read, greyed") << "start" << true << true << false << int(PollA) << 1500 << false << "vor 1 s";
    QTest::newRow("a second old is still live") << "start" << true << true << false << int(PollB) << 1000 << false << "";
    QTest::newRow("an hour") << "start" << true << true << false << int(PollB) << 7300000 << false << "vor 2 h";
}

void TstProjector::freshnessRule()
{
    QFETCH(QString, tab);
    QFETCH(bool, view);
    QFETCH(bool, stopped);
    QFETCH(bool, recording);
    QFETCH(int, value);
    QFETCH(int, ageMs);
    QFETCH(bool, viewReads);
    QFETCH(QString, shown);
    PollingSituation s;
    s.ioTabShown = tab == QLatin1String("io");
    if (tab.startsWith(QLatin1String("xy ")))
        s.cursorIntervalMs = tab.mid(3).toInt();
    s.projectorOpen = view;
    s.measurementsStopped = stopped;
    s.recordingOrProgram = recording;
    QCOMPARE(bool(PolledValues(s) & value), viewReads);
    QCOMPARE(ValueAgeText(ageMs), shown);
}

// What the view shows carries the age of each value, from the link's reads.
void TstProjector::valuesCarryTheirAge()
{
    SetTickSource(fixedTick);
    g_tick = 1000;
    ProjectorValues v = CurrentProjectorValues(*m_session);
    QCOMPARE(v.ageA, QString("—"));
    QCOMPARE(v.ageInputs, QString("—"));
    m_session->link().ReadAnalog(1);
    m_session->link().ReadInputs();
    g_tick = 9500;
    v = CurrentProjectorValues(*m_session);
    QCOMPARE(v.ageA, QString("vor 8 s"));
    QCOMPARE(v.ageB, QString("—"));
    QCOMPARE(v.ageInputs, QString("vor 8 s"));
    m_session->link().ReadAnalog(2);
    g_tick = 10400;
    v = CurrentProjectorValues(*m_session);
    QCOMPARE(v.ageB, QString());
    QCOMPARE(v.ageA, QString("vor 9 s"));

    // A read that gets no reply is no value: the age goes on from the last answer.
    auto dev = std::make_shared<ScriptedDevice>();
    dev->respond = [](uint8_t b, const ScriptedLine&) { return b == 211 ? QByteArray(1, char(7)) : QByteArray(); };
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QCOMPARE(m_session->link().ReadInputs(), 7);
    QCOMPARE(m_session->link().ReadAnalog(2), -1);
    g_tick = 12400;
    v = CurrentProjectorValues(*m_session);
    QCOMPARE(v.ageB, QString("vor 2 s"));
    QCOMPARE(v.ageInputs, QString("vor 2 s"));
}

// An old value is drawn grey, with its age beside or below it, in every look and size.
void TstProjector::oldValuesAreGreyWithTheirAge()
{
    for (const QSize size : {QSize(1920, 1080), QSize(1024, 768), QSize(600, 800)}) {
        for (const ConnectionState::Mode mode : {ConnectionState::Mode::Hardware, ConnectionState::Mode::Simulation}) {
            const QString where = QStringLiteral("%1x%2 mode %3").arg(size.width()).arg(size.height()).arg(int(mode));
            ProjectorValues v = sample();
            v.mode = mode;
            const ProjectorLayout l = LayoutProjector(size, 1.0, SimulatedLook(mode));
            const QImage live = picture(size, v);
            v.ageB = QStringLiteral("vor 59 min");
            v.ageInputs = QStringLiteral("vor 8 s");
            const QImage old = picture(size, v);
            // B grey, A as it was; no grey in A's row.
            QVERIFY2(pixelsOf(old, l.voltRow[1], ProjectorColors::forValue(mode, false)) == 0, qPrintable(where));
            // (Anti-aliased white edges hold a few pixels of that grey too.)
            QVERIFY2(pixelsOf(old, l.voltRow[1], ProjectorColors::kStale) > 20 * pixelsOf(live, l.voltRow[1], ProjectorColors::kStale),
                     qPrintable(where));
            QCOMPARE(old.copy(l.voltRow[0]), live.copy(l.voltRow[0]));
            // The age is inside B's row and clear of the digits.
            QVERIFY2(l.voltRow[1].contains(l.voltAgeArea[1]), qPrintable(where));
            const QFontMetrics fm(l.voltFont);
            const QRect digits(l.voltOrigin[1].x(), l.voltOrigin[1].y() - fm.ascent(),
                               fm.horizontalAdvance(ProjectorVoltText('B', 255, ChannelScale())), fm.ascent());
            QVERIFY2(!l.voltAgeArea[1].intersects(digits), qPrintable(where));
            QVERIFY2(pixelsOf(old, l.voltAgeArea[1], ProjectorColors::kStale) > 0, qPrintable(where));
            QVERIFY2(inkRows(old, l.voltAgeArea[1]) >= ProjectorDigitHeight(l) / 5, qPrintable(where));
            // The inputs: the lit lamps greyed, the age below the row's name.
            for (int bit = 0; bit < 8; ++bit) {
                const QColor lamp = old.pixelColor(besideNumber(l.lamps[bit]));
                QCOMPARE(lamp, ((v.inputs >> bit) & 1) ? ProjectorColors::kStaleLampOn : ProjectorColors::kOff);
            }
            QVERIFY2(pixelsOf(old, l.inputsLabel, ProjectorColors::kStale) > 0, qPrintable(where));
            QVERIFY2(pixelsOf(old, l.inputsValue, ProjectorColors::kStale) > 0, qPrintable(where));
        }
    }
}

void TstProjector::simulatedValuesAreUnmistakable_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("simulated 1920x1080") << QSize(1920, 1080) << int(ConnectionState::Mode::Simulation);
    QTest::newRow("lost 1920x1080") << QSize(1920, 1080) << int(ConnectionState::Mode::Lost);
    QTest::newRow("lost 1280x720") << QSize(1280, 720) << int(ConnectionState::Mode::Lost);
    QTest::newRow("lost 1024x768") << QSize(1024, 768) << int(ConnectionState::Mode::Lost);
    QTest::newRow("simulated 600x800") << QSize(600, 800) << int(ConnectionState::Mode::Simulation);
    QTest::newRow("lost 600x800") << QSize(600, 800) << int(ConnectionState::Mode::Lost);
}

// Not white, hollow, and under a word at least a third as high as the digits; measured values keep
// their white, solid digits.
void TstProjector::simulatedValuesAreUnmistakable()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    ProjectorValues measured = sample();
    measured.mode = ConnectionState::Mode::Hardware;
    ProjectorValues simulated = measured;
    simulated.mode = ConnectionState::Mode(mode);
    const ProjectorLayout lm = LayoutProjector(size, 1.0, false);
    const ProjectorLayout ls = LayoutProjector(size, 1.0, true);
    const QImage m = picture(size, measured);
    const QImage s = picture(size, simulated);

    // Colour: white when measured, the state's colour when not.
    const QColor stateColour = ProjectorColors::forMode(simulated.mode);
    QCOMPARE(MostContrastingColour(m, lm.voltRow[0], ProjectorColors::kBackground), ProjectorColors::kText);
    QCOMPARE(pixelsOf(s, ls.voltRow[0], ProjectorColors::kText), 0);
    QVERIFY(pixelsOf(s, ls.voltRow[0], stateColour) > 0);
    // Style: hollow digits leave their insides dark: far less ink for the same text at the same size.
    const ProjectorLayout sameSize = LayoutProjector(size, 1.0, true);
    QImage solid(size, QImage::Format_RGB32);
    solid.fill(Qt::black);
    {
        QPainter p(&solid);
        sameSize.volt->draw(p, sameSize.voltOrigin[0], ProjectorVoltText('A', 120, ChannelScale()), stateColour, false);
    }
    const int hollowInk = pixelsOf(s, ls.voltRow[0], stateColour);
    const int solidInk = pixelsOf(solid, ls.voltRow[0], stateColour);
    QVERIFY2(hollowInk < solidInk * 0.6, qPrintable(QStringLiteral("%1 of %2").arg(hollowInk).arg(solidInk)));
    // The word: "SIMULIERT" or "Verbindung verloren", its capitals at least a third of a digit.
    QCOMPARE(ValueStateText(simulated.mode),
             mode == int(ConnectionState::Mode::Simulation) ? QString("SIMULIERT") : QString("Verbindung verloren"));
    const QFontMetrics vf(ls.voltFont);
    const int digitLeft = ls.voltOrigin[0].x() + vf.horizontalAdvance(QStringLiteral("A  "));
    const int digit = inkHeight(s, digitLeft, digitLeft + vf.horizontalAdvance(QLatin1Char('2')), ls.voltRow[0]);
    const QFontMetrics sf(ls.stateFont);
    const int capLeft = ls.stateRow.left();
    const int capWidth = sf.horizontalAdvance(QStringLiteral("S"));  // "S" and "V" have neither ascender nor descender
    const int cap = inkHeight(s, capLeft, capLeft + capWidth, ls.stateRow);
    QVERIFY2(cap * 3 >= digit, qPrintable(QStringLiteral("word %1, digits %2").arg(cap).arg(digit)));
    QVERIFY(ProjectorStateCapHeight(ls) * 3 >= ProjectorDigitHeight(ls));
    // Everything still inside the view.
    QVERIFY(ls.voltOrigin[1].x() >= 0
            && ls.voltOrigin[1].x() + QFontMetrics(ls.voltFont).horizontalAdvance(ProjectorVoltText('B', 255, ChannelScale()))
                   <= size.width());
    QVERIFY(QRect(QPoint(0, 0), size).contains(ls.outputsValue));
}

void TstProjector::textContrastAtLeastSevenToOne()
{
    const QList<ProjectorTextPair> pairs = ProjectorTextPairs();
    QVERIFY(!pairs.isEmpty());
    for (const ProjectorTextPair& pair : pairs)
        QVERIFY2(Contrast(pair.text, pair.background) >= 7.0,
                 qPrintable(QString("%1: %2").arg(pair.what).arg(Contrast(pair.text, pair.background))));
    // The picture itself: the voltage's ink against the background around it.
    const QImage image = picture(QSize(1280, 720), sample());
    const ProjectorLayout l = LayoutProjector(QSize(1280, 720), 1.0, SimulatedLook(sample().mode));
    const QColor face = DominantColour(image, l.voltRow[0]);
    QVERIFY(Contrast(MostContrastingColour(image, l.voltRow[0], face), face) >= 7.0);
}

void TstProjector::digitsScaleWithTheView_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << int(ConnectionState::Mode::Hardware);
    QTest::newRow("1280x720") << QSize(1280, 720) << int(ConnectionState::Mode::Hardware);
    QTest::newRow("1920x1080 simulated") << QSize(1920, 1080) << int(ConnectionState::Mode::Simulation);
    QTest::newRow("1280x720 lost") << QSize(1280, 720) << int(ConnectionState::Mode::Lost);
}

void TstProjector::digitsScaleWithTheView()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    ProjectorValues v = sample();
    v.mode = ConnectionState::Mode(mode);
    const QImage image = picture(size, v);
    const ProjectorLayout l = LayoutProjector(size, 1.0, SimulatedLook(v.mode));
    // The ink of the first digit of "A  2,35 V".
    const QFontMetrics fm(l.voltFont);
    const int digitLeft = l.voltOrigin[0].x() + fm.horizontalAdvance(QStringLiteral("A  "));
    const int ink = inkHeight(image, digitLeft, digitLeft + fm.horizontalAdvance(QLatin1Char('2')), l.voltRow[0]);
    QVERIFY2(ink >= size.height() / 6, qPrintable(QString("%1 of %2").arg(ink).arg(size.height())));
    QVERIFY2(qAbs(ink - ProjectorDigitHeight(l)) <= ink / 20, qPrintable(QString("ink %1, font %2").arg(ink).arg(ProjectorDigitHeight(l))));
    // The same share of the height at both sizes, and the whole line inside the view.
    QVERIFY2(qAbs(double(ink) / size.height() - 0.18) < 0.01, qPrintable(QString::number(double(ink) / size.height())));
    const int lineWidth = QFontMetrics(l.voltFont).horizontalAdvance(ProjectorVoltText('B', 255, ChannelScale()));
    QVERIFY(l.voltOrigin[1].x() >= 0 && l.voltOrigin[1].x() + lineWidth <= size.width());
}

void TstProjector::lampsAndOutputsShowTheBits()
{
    const ProjectorValues v = sample();  // inputs 1010 0101, outputs 0000 1100
    for (const QSize size : {QSize(1920, 1080), QSize(640, 360), QSize(600, 800)}) {
        const QImage image = picture(size, v);
        const ProjectorLayout l = LayoutProjector(size, 1.0, SimulatedLook(v.mode));
        for (int bit = 0; bit < 8; ++bit) {
            const QColor lamp = image.pixelColor(besideNumber(l.lamps[bit]));
            QCOMPARE(lamp, ((v.inputs >> bit) & 1) ? ProjectorColors::kLampOn : ProjectorColors::kOff);
            const QColor out = image.pixelColor(besideNumber(l.outputs[bit]));
            QCOMPARE(out, ((v.outputs >> bit) & 1) ? ProjectorColors::kOutputOn : ProjectorColors::kOff);
        }
        // Bit 7 on the left, as on the I/O tab.
        QVERIFY(l.lamps[7].right() < l.lamps[0].left());
        QVERIFY(l.inputsValue.left() > l.lamps[0].right());
    }
}

void TstProjector::changedAreasCoverEveryChange_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("input A") << 0;
    QTest::newRow("input B") << 1;
    QTest::newRow("input byte") << 2;
    QTest::newRow("first input read") << 3;
    QTest::newRow("output byte") << 4;
    QTest::newRow("lost") << 5;
    QTest::newRow("3,3-V scale") << 6;
    QTest::newRow("A grows old") << 7;
    QTest::newRow("inputs grow old") << 8;
    QTest::newRow("B and inputs read again") << 9;
    QTest::newRow("inputs a second older") << 10;
    QTest::newRow("measured from now on") << 11;
    QTest::newRow("measured, then lost") << 12;
}

// Drawing only the changed areas over the old picture gives the new picture.
void TstProjector::changedAreasCoverEveryChange()
{
    QFETCH(int, field);
    const QSize size(960, 540);
    ProjectorValues before = sample();
    ProjectorValues after = before;
    switch (field) {
    case 0: after.a = 17; break;
    case 1: after.b = 18; break;
    case 2: after.inputs = 0x5A; break;
    case 3: before.inputs = -1; break;
    case 4: after.outputs = 0xF0; break;
    case 5: after.mode = ConnectionState::Mode::Lost; break;
    case 6: after.lowVoltage = true; break;
    case 7: after.ageA = QStringLiteral("vor 3 s"); break;
    case 8: after.ageInputs = QStringLiteral("vor 3 s"); break;
    case 9: before.ageB = QStringLiteral("vor 3 s"); before.ageInputs = QStringLiteral("—"); break;
    case 10: after.ageInputs = QStringLiteral("vor 4 s"); before.ageInputs = QStringLiteral("vor 3 s"); break;
    case 11: after.mode = ConnectionState::Mode::Hardware; break;
    case 12: before.mode = ConnectionState::Mode::Hardware; after.mode = ConnectionState::Mode::Lost; break;
    }
    const ProjectorLayout l = LayoutProjector(size, 1.0, SimulatedLook(after.mode));
    QImage image = picture(size, before);
    const QList<QRect> areas = ProjectorChangedAreas(l, before, after);
    QVERIFY(!areas.isEmpty());
    for (const QRect& r : areas) {
        QPainter p(&image);
        p.setClipRect(r);
        PaintProjector(p, l, after, r);
    }
    QCOMPARE(image, picture(size, after));
    QVERIFY(ProjectorChangedAreas(l, after, after).isEmpty());
}

void TstProjector::viewShowsSimulatedReads()
{
    ProjectorView view(*m_session);
    view.resize(800, 450);
    view.open(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    SetTickSource(fixedTick);
    g_tick = 9000;
    const int a = m_session->link().ReadAnalog(1);
    const int b = m_session->link().ReadAnalog(2);
    const int f = m_session->link().ReadInputs();
    m_session->link().WriteOutputs(0x42);
    QCOMPARE(view.shownValues().a, a);
    QCOMPARE(view.shownValues().b, b);
    QCOMPARE(view.shownValues().inputs, f);
    QCOMPARE(int(view.shownValues().outputs), 0x42);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Simulation);
    // What the window shows is the picture of those values.
    QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), picture(view.size(), view.shownValues()));
}

void TstProjector::viewShowsTheDevicesReadsAndState()
{
    auto dev = std::make_shared<ScriptedDevice>();
    dev->respond = [](uint8_t b, const ScriptedLine&) {
        switch (b) {
        case 60: return QByteArray(1, char(120));   // adc1
        case 58: return QByteArray(1, char(33));    // adc2
        case 211: return QByteArray(1, char(0x81)); // din
        default: return QByteArray();
        }
    };
    ScriptedOpener opener(dev);
    ProjectorView view(*m_session);
    view.resize(800, 450);
    view.open(nullptr);
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QCOMPARE(m_session->link().ReadInputs(), 0x81);
    m_session->connectionState().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    m_session->voltageScale().setLowVoltage(true);
    const QByteArray before = dev->written;
    m_session->link().ReadAnalog(1);
    m_session->link().ReadAnalog(2);
    QCOMPARE(view.shownValues().a, 120);
    QCOMPARE(view.shownValues().b, 33);
    QCOMPARE(view.shownValues().inputs, 0x81);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Hardware);
    QVERIFY(view.shownValues().lowVoltage);
    QCOMPARE(ProjectorVoltText('A', view.shownValues().a, view.shownValues().scale), QString("A  1,55 V"));
    // The view itself sends nothing: only the two reads above went to the device, also after its
    // own timer has looked at the values' ages twice.
    QTimer* ageTimer = view.findChild<QTimer*>();
    QVERIFY(ageTimer && ageTimer->isActive());
    QSignalSpy ageChecks(ageTimer, &QTimer::timeout);
    QTRY_VERIFY(ageChecks.count() >= 2);
    QCOMPARE(dev->written, before + QByteArray::fromHex("3c3a"));
    dev->respond = nullptr;  // the device stops answering
    QCOMPARE(m_session->link().ReadAnalog(1), -1);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Lost);
    QCOMPARE(view.shownValues().a, 120);  // the last reply stays until the next read
}

void TstProjector::viewFollowsTheVoltageScale()
{
    TForm1 w(*m_session);
    w.show();
    w.toggleProjectorView();
    ProjectorView* view = w.projectorView();
    QVERIFY(!view->shownValues().lowVoltage);
    w.ioPanel->AnalClick();  // a click on a meter switches to the 3.3-V scale
    QVERIFY(view->shownValues().lowVoltage);
    const QImage image = view->grab().toImage();
    const ProjectorLayout& l = view->pictureLayout();
    // "3,3 V" at the right end of the state line, in its colour.
    const QRect right(l.stateRow.right() - l.stateRow.width() / 4, l.stateRow.top(), l.stateRow.width() / 4,
                      l.stateRow.height());
    QCOMPARE(MostContrastingColour(image, right, ProjectorColors::kBackground), ProjectorColors::kScale);
    w.ioPanel->AnalClick();
    QVERIFY(!view->shownValues().lowVoltage);
    view->close();
}

void TstProjector::keysOpenAndClose()
{
    TForm1 w(*m_session);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w.projectorOpen());
    // F11 acts on every tab.
    w.PageControl1->setCurrentIndex(5);
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(w.projectorOpen());
    ProjectorView* view = w.projectorView();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(view->isFullScreen());
    QCOMPARE(view->screen(), w.screen());
    QCOMPARE(view->size(), w.screen()->geometry().size());
    QTest::keyClick(view, Qt::Key_F11);
    QVERIFY(!w.projectorOpen());
    QVERIFY(!view->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&w));  // back in the main window
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(w.projectorOpen());
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!w.projectorOpen());
    // F11 in the main window while the view is open closes it too; so does its close button.
    w.toggleProjectorView();
    QVERIFY(w.projectorOpen());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(!w.projectorOpen());
    w.toggleProjectorView();
    QVERIFY(view->close());
    QVERIFY(!w.projectorOpen());
    // A double click makes it a window that the teacher can resize; the picture follows.
    w.toggleProjectorView();
    QTest::mouseDClick(view, Qt::LeftButton);
    QVERIFY(!view->isFullScreen());
    view->resize(640, 360);
    QTRY_COMPARE(view->pictureLayout().size, QSize(640, 360));
}

void TstProjector::entryBesideTheStatusLineOpensIt()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QToolButton* entry = w.ButtonProjector;
    QVERIFY(entry->isVisible());
    QVERIFY(entry->toolTip().contains(QStringLiteral("Großanzeige")));
    QVERIFY(entry->toolTip().contains(QStringLiteral("F11")));
    QTest::mouseClick(entry, Qt::LeftButton);
    QVERIFY(w.projectorOpen());
    w.projectorView()->close();
}

void TstProjector::pollingFollowsTheViewWhileNothingElseReads()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentIndex(0);
    QVERIFY(!w.Timer2->isActive());
    w.toggleProjectorView();
    QVERIFY(w.Timer2->isActive());
    QCOMPARE(w.Timer2->interval(), 50);
    // The poll reads through the link, and the view shows what it read.
    QSignalSpy ticks(w.Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait());
    QCOMPARE(w.projectorView()->shownValues().inputs, int(m_session->link().LastInputs()));

    // A Y-t recording reads: no poll beside it, the view shows the recorder's reads.
    w.ytPage->ButtonYTClick();
    QVERIFY(w.ytPage->recorder()->recording());
    QVERIFY(!w.Timer2->isActive());
    ticks.clear();
    const quint64 reads = m_session->latestReads().readCount();
    QTRY_VERIFY(m_session->latestReads().readCount() >= reads + 4);  // two samples of A and B
    QCOMPARE(ticks.count(), 0);
    w.ytPage->ButtonYTClick();
    QVERIFY(!w.ytPage->recorder()->recording());
    QVERIFY(w.Timer2->isActive());

    // A running program reads too.
    w.programPage->ButtonRUNClick();
    QVERIFY(w.programPage->isRunning());
    QVERIFY(!w.Timer2->isActive());
    w.programPage->ButtonRUNClick();
    QVERIFY(w.Timer2->isActive());

    // The X-Y tab's cursor reads A and B only once a second at "Mittel": the view reads them too.
    w.PageControl1->setCurrentIndex(3);
    QVERIFY(w.Timer2->isActive());
    QVERIFY(w.ioPanel->readsAnalog());
    // The I/O tab polls beside a recording, as without the view.
    w.PageControl1->setCurrentIndex(1);
    w.ytPage->ButtonYTClick();
    QVERIFY(w.Timer2->isActive());
    w.ytPage->ButtonYTClick();

    // Closed: on another tab the polling stops again.
    w.PageControl1->setCurrentIndex(2);
    QVERIFY(w.Timer2->isActive());
    w.projectorView()->close();
    QVERIFY(!w.Timer2->isActive());
    w.ytPage->ButtonYTClick();
    w.ytPage->ButtonYTClick();
    QVERIFY(!w.Timer2->isActive());
}

// The lesson: beside a recording or a running program the view adds no exchange, and what
// they do not read turns grey with its age; once they end, the view reads everything again.
void TstProjector::viewGreysWhatRecordingsAndProgramsLeaveUnread()
{
    SetTickSource(fixedTick);
    g_tick = 1000;
    TForm1 w(*m_session);
    w.TimerCOM->stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentIndex(0);
    w.toggleProjectorView();
    ProjectorView* view = w.projectorView();
    auto ages = [view] {
        const ProjectorValues& v = view->shownValues();
        return QStringList{v.ageA, v.ageB, v.ageInputs};
    };
    const QStringList live{QString(), QString(), QString()};
    QTRY_COMPARE(ages(), live);

    // A Y-t recording reads A and B, not the inputs.
    w.ytPage->ButtonYTClick();
    QVERIFY(!w.Timer2->isActive());
    g_tick += 8000;
    w.ytPage->YTtimerTimer();
    QTRY_COMPARE(ages(), (QStringList{QString(), QString(), "vor 8 s"}));
    w.ytPage->ButtonYTClick();
    QVERIFY(w.Timer2->isActive());
    QTRY_COMPARE(ages(), live);

    // A bit recording reads the inputs only.
    w.bitPage->ButtonDDClick();
    QVERIFY(!w.Timer2->isActive());
    g_tick += 3000;
    w.bitPage->DDTimerTimer();
    // (Simulated, the input byte is input A's value: reading it reads A.)
    QTRY_COMPARE(ages(), (QStringList{QString(), "vor 3 s", QString()}));
    w.bitPage->ButtonDDClick();
    QTRY_COMPARE(ages(), live);

    // A program that reads A only, every other step.
    w.programPage->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " Bis A-Eingang > 300", "ENDE."};
    w.programPage->ButtonRUNClick();
    QVERIFY(w.programPage->isRunning());
    QVERIFY(!w.Timer2->isActive());
    g_tick += 5000;
    QTRY_COMPARE(ages(), (QStringList{QString(), "vor 5 s", "vor 5 s"}));
    // The picture: B grey, A in the simulated look's colour.
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ProjectorLayout& l = view->pictureLayout();
    QVERIFY(pixelsOf(shot, l.voltRow[1], ProjectorColors::kStale) > 0);
    QCOMPARE(pixelsOf(shot, l.voltRow[0], ProjectorColors::kStale), 0);
    w.programPage->ButtonRUNClick();
    QVERIFY(!w.programPage->isRunning());
    QTRY_COMPARE(ages(), live);
    w.projectorView()->close();
}

// On the X-Y tab the cursor reads A and B at the chosen rate. Fast enough, it keeps them live and
// the polling reads only the inputs for the view; slower, the polling reads all three. Either way
// no value is asked for twice by two streams.
void TstProjector::viewReadsBesideASlowCursor()
{
    auto dev = std::make_shared<ScriptedDevice>();
    auto valueFollows = std::make_shared<bool>(false);
    dev->respond = [valueFollows](uint8_t b, const ScriptedLine&) {
        if (*valueFollows) {
            *valueFollows = false;
            return QByteArray();
        }
        if (b == 81 || b == 64) {  // dout, aout: a value byte follows
            *valueFollows = true;
            return QByteArray();
        }
        return QByteArray(1, char(b == 13 ? 3 : 100));  // an Arduino
    };
    ScriptedOpener opener(dev);
    TForm1 w(*m_session);
    w.TimerCOM->stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ioPanel->ListBoxCOM->addItem(QStringLiteral("ttyXY"));
    w.ioPanel->ListBoxCOM->setCurrentRow(0);
    w.ioPanel->Button1Click();
    QCOMPARE(m_session->connectionState().mode(), ConnectionState::Mode::Hardware);
    w.PageControl1->setCurrentIndex(3);
    w.toggleProjectorView();

    // "Schnell": the cursor every 100 ms.
    w.xyPage->xytime->setCurrentIndex(1);
    QCOMPARE(w.xytimer->interval(), 100);
    QVERIFY(w.Timer2->isActive());
    QVERIFY(!w.ioPanel->readsAnalog());
    QSignalSpy cursor(w.xytimer, &QTimer::timeout);
    QSignalSpy polls(w.Timer2, &QTimer::timeout);
    dev->written.clear();
    QTRY_VERIFY(cursor.count() >= 2 && polls.count() >= 2);
    QCOMPARE(int(dev->written.count(char(60))), cursor.count());  // A only by the cursor
    QCOMPARE(int(dev->written.count(char(58))), cursor.count());
    QCOMPARE(int(dev->written.count(char(211))), polls.count());  // the inputs by the polling
    const ProjectorValues& v = w.projectorView()->shownValues();
    QVERIFY(v.ageA.isEmpty() && v.ageB.isEmpty() && v.ageInputs.isEmpty());

    // "Sehr Langsam": the cursor once a minute; the polling reads A and B for the view.
    w.xyPage->xytime->setCurrentIndex(4);
    QVERIFY(w.Timer2->isActive());
    QVERIFY(w.ioPanel->readsAnalog());
    cursor.clear();
    polls.clear();
    dev->written.clear();
    QTRY_VERIFY(polls.count() >= 2);
    QCOMPARE(cursor.count(), 0);
    QCOMPARE(int(dev->written.count(char(60))), polls.count());
    QVERIFY(v.ageA.isEmpty() && v.ageB.isEmpty() && v.ageInputs.isEmpty());

    // Back on the I/O tab the polling reads all three, as always.
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(w.ioPanel->readsAnalog());
    w.projectorView()->close();
}

QTEST_MAIN(TstProjector)
#include "tst_projector.moc"
