#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>
#include "bitrecorder.h"
#include "classview.h"
#include "classviewsource.h"
#include "connectionstate.h"
#include "httpclient.h"
#include "interfacelink.h"
#include "latestreads.h"
#include "recordertables.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

// The class view's page in a real browser: headless Chromium loads it from the server on
// 127.0.0.1, shows the simulated value of input A with a decimal comma and keeps it up to date,
// greys old values with their age, draws its chart with a key, and says that the view has ended
// when it is switched off. The test asks the browser through
// its DevTools protocol (on 127.0.0.1 as well) what the page shows.
namespace {
const QString kChromium = QStringLiteral("/usr/bin/chromium");

// Runs expressions in the page through the DevTools protocol.
class DevTools {
public:
    bool open(const QString& url)
    {
        m_socket.open(QUrl(url));
        const bool open = QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
        if (!open)
            qWarning() << "DevTools:" << url << m_socket.errorString();
        return open;
    }
    QJsonValue evaluate(const QString& expression)
    {
        const int id = ++m_id;
        QJsonValue result;
        bool done = false;
        auto c = QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.value("id").toInt() != id)
                return;
            result = o.value("result").toObject().value("result").toObject().value("value");
            done = true;
        });
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"id", id}, {"method", "Runtime.evaluate"},
            {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}}).toJson(QJsonDocument::Compact)));
        (void)QTest::qWaitFor([&] { return done; }, 5000);
        QObject::disconnect(c);
        return result;
    }

private:
    QWebSocket m_socket{QStringLiteral("http://127.0.0.1")};
    int m_id = 0;
};

uint32_t g_tick = 0;
uint32_t fixedTick()
{
    return g_tick;
}

// Counts the chart's pixels of a kind: "red" (the red curve), "blue" (the window's highlight,
// #308cc6), "orange" (the trigger's colour, #c85a00) and "green" (which the page never draws).
// Anti-aliased edges are mixed with the white ground, so each kind is a range.
const QString kCountPixels = QStringLiteral(R"((function (kind) {
  const c = document.getElementById('diagramm');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) {
    const r = d[i], g = d[i + 1], b = d[i + 2];
    if (kind === 'red' ? r >= 200 && g <= 60 && b <= 60
        : kind === 'blue' ? Math.abs(r - 48) <= 30 && Math.abs(g - 140) <= 30 && Math.abs(b - 198) <= 30
        : kind === 'orange' ? r >= 170 && g >= 60 && g <= 150 && b <= 70 && g - b >= 40
        : g > r + 40 && g > b + 40)
      ++n;
  }
  return n;
}))");
}  // namespace

class TstClassViewPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pageGreysOldValuesAsTheProjector_data();
    void pageGreysOldValuesAsTheProjector();
    void chartHasAKeyAndTheProgramsTriggerWords();
    void pageShowsLiveValuesAndTheEnd();  // last: it switches the view off
    void cleanupTestCase();

private:
    QString text(const QString& id) { return m_page.evaluate("document.getElementById('" + id + "').textContent").toString(); }
    int pixels(const QString& kind) { return m_page.evaluate(kCountPixels + "('" + kind + "')").toInt(); }

    // The recorders read a counter instead of the device (input A counts up, B stays at 1 V), so
    // that the live values are the link's latest reads alone.
    Session m_session;  // one for the whole page: nothing has been read at its start
    NullChart m_chart;
    QTimer m_t1, m_t2, m_t3;
    YtRecorder m_yt{m_session.link(), &m_chart, &m_t1};
    XyRecorder m_xy{m_session.link(), &m_chart, &m_t2};
    BitRecorder m_bit{m_session.link(), &m_chart, &m_t3};
    int m_reads = 0;
    std::unique_ptr<ClassViewSource> m_source;
    std::unique_ptr<ClassView> m_view;
    QTemporaryDir m_profile;
    QProcess m_browser;
    DevTools m_page;
};

void TstClassViewPage::initTestCase()
{
    if (!QFile::exists(kChromium))
        QSKIP("Chromium is not installed (/usr/bin/chromium); scripts/install-deps.sh installs it");
    RecorderLink link = RecorderLink::Of(m_session.link());
    link.readAnalog = [this](int32_t channel) { return channel == 1 ? (10 + m_reads++) % 256 : 51; };
    link.readInputs = [this] { return m_reads++ % 256; };
    link.writeOutputs = [](uint8_t) {};
    for (Recorder* r : std::initializer_list<Recorder*>{&m_yt, &m_xy, &m_bit})
        r->setLink(link);
    m_yt.Setup();
    m_xy.Setup();
    m_bit.Setup();
    m_source = std::make_unique<ClassViewSource>(m_session, &m_yt, &m_xy, &m_bit);
    m_view = std::make_unique<ClassView>(m_source.get());
    m_view->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    QVERIFY(m_view->switchOn());
    const QString url = m_view->addresses().value(0);
    QVERIFY(url.startsWith("http://127.0.0.1:"));

    m_browser.setStandardOutputFile(QProcess::nullDevice());
    m_browser.setStandardErrorFile(m_profile.filePath("browser.log"));
    m_browser.start(kChromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                                "--remote-allow-origins=http://127.0.0.1", "--force-device-scale-factor=1",
                                "--user-data-dir=" + m_profile.path(), "--window-size=360,740", url});
    QVERIFY(m_browser.waitForStarted(10000));
    // The browser writes its DevTools port into the profile.
    QFile portFile(m_profile.filePath("DevToolsActivePort"));
    QVERIFY2(QTest::qWaitFor([&] { return portFile.exists() && portFile.size() > 0; }, 30000), "no DevTools port");
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    const quint16 devPort = quint16(portFile.readLine().trimmed().toUInt());
    QString socketUrl;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QJsonValue& v : QJsonDocument::fromJson(HttpGet(devPort, "/json/list").body).array()) {
            if (v.toObject().value("type").toString() == "page")
                socketUrl = v.toObject().value("webSocketDebuggerUrl").toString();
        }
        return !socketUrl.isEmpty();
    }, 15000));
    QVERIFY(m_page.open(socketUrl));
    QTRY_VERIFY_WITH_TIMEOUT(m_page.evaluate("document.querySelectorAll('#ein .lampe').length").toInt() == 8, 20000);
}

void TstClassViewPage::cleanup()
{
    SetTickSource(nullptr);
    m_session.connectionState().disconnectedByUser();  // back to simulation for the next row
}

void TstClassViewPage::cleanupTestCase()
{
    m_view.reset();
    if (m_browser.state() != QProcess::NotRunning) {
        m_browser.terminate();
        if (!m_browser.waitForFinished(5000))
            m_browser.kill();
        m_browser.waitForFinished(2000);
    }
}

void TstClassViewPage::pageGreysOldValuesAsTheProjector_data()
{
    // As the projector view labels its values: A and the inputs read that long ago (-1: never),
    // B read just now; what the page shows beside A and the inputs ("" while live), and the word
    // of the state.
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("word");
    // First, while nothing of the page's session has been read yet.
    QTest::newRow("never read") << -1 << "hardware" << "—" << "Hardware";
    QTest::newRow("just read, simulated") << 40 << "simulation" << "" << "SIMULIERT";
    QTest::newRow("a second old is still live") << 1000 << "hardware" << "" << "Hardware";
    QTest::newRow("1,5 s: greyed") << 1500 << "hardware" << "vor 1 s" << "Hardware";
    QTest::newRow("5 s after a recording") << 5000 << "hardware" << "vor 5 s" << "Hardware";
    QTest::newRow("8 min, simulated") << 480000 << "simulation" << "vor 8 min" << "SIMULIERT";
    QTest::newRow("8 min after the loss") << 480000 << "verloren" << "vor 8 min" << "Verbindung verloren";
}

// The page greys a value that is no longer live and gives its age, exactly as the projector view
// does (the same rule), and says what the projector's state line says.
void TstClassViewPage::pageGreysOldValuesAsTheProjector()
{
    QFETCH(int, ageMs);
    QFETCH(QString, mode);
    QFETCH(QString, label);
    QFETCH(QString, word);
    SetTickSource(fixedTick);
    g_tick = 50000;
    if (ageMs >= 0) {
        m_session.latestReads().recordAnalog(1, 229);
        m_session.latestReads().recordInputs(165);
    }
    g_tick += uint32_t(std::max(ageMs, 0));
    m_session.latestReads().recordAnalog(2, 25);
    if (mode != "simulation")
        m_session.connectionState().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    if (mode == "verloren")
        m_session.connectionState().deviceLost();

    // B, read now, shows first; then everything of this row is on the page.
    QTRY_VERIFY_WITH_TIMEOUT(text("b") == "0,49 V" && text("zustand") == word && text("a-alter") == label, 10000);
    QCOMPARE(text("ein-alter"), label);
    QCOMPARE(text("b-alter"), QString());
    QCOMPARE(text("a"), ageMs >= 0 ? QString("4,49 V") : QString("– V"));
    const bool greyed = !label.isEmpty();
    const auto classOf = [this](const QString& id) {
        return m_page.evaluate("document.getElementById('" + id + "').className").toString().split(' ');
    };
    QCOMPARE(classOf("wert-a").contains("alt"), greyed);
    QCOMPARE(classOf("reihe-ein").contains("alt"), greyed);
    QVERIFY(!classOf("wert-b").contains("alt"));
    // Greyed is grey; simulated values are hollow in the state's colour, as in the projector view.
    const auto look = [this](const QString& id) {
        return m_page.evaluate("(function () { const s = getComputedStyle(document.getElementById('" + id
                               + "')); return s.color + '|' + s.webkitTextStrokeColor + '|' + s.webkitTextStrokeWidth; })()")
            .toString()
            .split('|');
    };
    const QString grey = QStringLiteral("rgb(107, 107, 107)");
    const QStringList a = look("a"), b = look("b");
    const bool hollow = mode != "hardware";
    QCOMPARE(a[0] == grey || (hollow && a[1] == grey), greyed);
    QCOMPARE(b[0] == grey || b[1] == grey, false);
    QCOMPARE(b[0] == QStringLiteral("rgba(0, 0, 0, 0)"), hollow);
    QCOMPARE(b[2] != QStringLiteral("0px"), hollow);
}

// The chart tells its curves apart by colour and a key with the channels' names as the window's
// list shows them; waiting for the trigger, the page says only that; the trigger's moment is
// drawn with the program's word and colour.
void TstClassViewPage::chartHasAKeyAndTheProgramsTriggerWords()
{
    // A sample every 100 ms on the recorders' clock.
    SetTickSource(fixedTick);
    g_tick = 100000;
    const auto tick = [this] {
        g_tick += 100;
        m_yt.Tick();
    };
    m_yt.setChannel(ChAB);
    m_yt.Click();
    m_yt.timer()->stop();
    for (int i = 0; i < 40; ++i)
        tick();
    m_yt.Click();
    const QString names = QStringLiteral("Array.from(document.querySelectorAll('#legende .kurve')).map(e => e.textContent).join('|')");
    const QString swatches = QStringLiteral(
        "Array.from(document.querySelectorAll('#legende .farbe')).map(e => getComputedStyle(e).backgroundColor).join('|')");
    QTRY_COMPARE_WITH_TIMEOUT(m_page.evaluate(names).toString(), QString("A-Eingang|B-Eingang"), 10000);
    QCOMPARE(m_page.evaluate(swatches).toString(), QString("rgb(255, 0, 0)|rgb(48, 140, 198)"));
    QTRY_VERIFY_WITH_TIMEOUT(text("anzahl") == "41 Messwerte", 10000);
    // Both curves are drawn, each in its key's colour.
    QTRY_VERIFY_WITH_TIMEOUT(pixels("red") > 20 && pixels("blue") > 20, 5000);

    TriggerSetting trigger;
    trigger.kind = TriggerSetting::ARises;
    trigger.thresholdVolts = 3.0;  // input A counts up and passes 153 counts
    trigger.preTriggerPercent = 10;
    m_yt.setTrigger(trigger);
    m_yt.Click();
    m_yt.timer()->stop();
    QVERIFY(m_yt.waiting());
    // No count while it waits: nothing is recorded yet.
    QTRY_COMPARE_WITH_TIMEOUT(text("anzahl"), QString("Warte auf Auslöser …"), 10000);
    for (int i = 0; i < 300 && m_yt.waiting(); ++i)
        tick();
    QVERIFY(!m_yt.waiting());
    for (int i = 0; i < 20; ++i)
        tick();
    m_yt.Click();
    QTRY_VERIFY_WITH_TIMEOUT(text("anzahl") == QString::number(m_yt.count()) + " Messwerte", 10000);
    // The trigger's line and "Auslöser" in the window's orange; nothing green.
    QTRY_VERIFY_WITH_TIMEOUT(pixels("orange") >= 5, 5000);
    QCOMPARE(pixels("green"), 0);
    m_yt.setTrigger(TriggerSetting{});
}

void TstClassViewPage::pageShowsLiveValuesAndTheEnd()
{
    // The simulated inputs read as the I/O tab's polling reads them.
    QTimer polling;
    QObject::connect(&polling, &QTimer::timeout, [this] {
        m_session.link().ReadAnalog(1);
        m_session.link().ReadAnalog(2);
        m_session.link().ReadInputs();
    });
    polling.start(50);
    DevTools& page = m_page;
    ClassView& view = *m_view;

    // Input A as on the I/O tab: two decimals with a decimal comma and the unit.
    const QRegularExpression volts(QStringLiteral("^\\d,\\d\\d V$"));
    const QString readA = QStringLiteral("document.getElementById('a').textContent");
    QTRY_VERIFY_WITH_TIMEOUT(volts.match(page.evaluate(readA).toString()).hasMatch() && text("a-alter").isEmpty(), 20000);
    QCOMPARE(text("zustand"), QString("SIMULIERT"));
    QCOMPARE(page.evaluate("document.documentElement.lang").toString(), QString("de"));
    QCOMPARE(page.evaluate("document.querySelectorAll('#ein .lampe').length").toInt(), 8);
    // The value follows the simulation: it changes while the page stays open, and it is one the
    // program read (the page shows what the server sent, not something of its own).
    QSet<QString> seen;
    QElapsedTimer t;
    const quint64 pollsBefore = view.polls();
    t.start();
    while (t.elapsed() < 3000) {
        seen.insert(page.evaluate(readA).toString());
        QTest::qWait(100);
    }
    const double pollsPerSecond = double(view.polls() - pollsBefore) * 1000.0 / double(t.elapsed());
    QVERIFY2(pollsPerSecond >= 5.0, QByteArray::number(pollsPerSecond).constData());
    QVERIFY2(seen.size() >= 3, qPrintable(QStringList(seen.values()).join(" | ")));
    for (const QString& v : seen)
        QVERIFY2(volts.match(v).hasMatch(), qPrintable(v));
    // Nothing reads any more (a recording ended, the Y-t tab shown): within a few seconds the
    // page greys A with its age, as the projector does, and keeps the last value.
    polling.stop();
    QTRY_VERIFY_WITH_TIMEOUT(text("a-alter").startsWith("vor "), 5000);
    QCOMPARE(page.evaluate(readA).toString(), VoltText(m_session.latestReads().analogA() / m_session.voltageScale().divisor()) + " V");

    // Switched off: the page says so within 2 s.
    QCOMPARE(page.evaluate("document.getElementById('ende').hidden").toBool(), true);
    view.switchOff();
    t.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!page.evaluate("document.getElementById('ende').hidden").toBool(), 4000);
    QVERIFY2(t.elapsed() <= 2000, QByteArray::number(t.elapsed()).constData());
    QCOMPARE(page.evaluate("document.getElementById('ende').textContent.trim()").toString(),
             QString("Klassenansicht beendet"));
}

QTEST_GUILESS_MAIN(TstClassViewPage)
#include "tst_classviewpage.moc"
