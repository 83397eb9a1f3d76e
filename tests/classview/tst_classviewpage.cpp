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
#include "httpclient.h"
#include "interfacelink.h"
#include "latestreads.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

// The class view's page in a real browser: headless Chromium loads it from the server on
// 127.0.0.1, shows the simulated value of input A with a decimal comma and keeps it up to date,
// and says that the view has ended when it is switched off. The test asks the browser through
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
}  // namespace

class TstClassViewPage : public QObject {
    Q_OBJECT
private slots:
    void pageShowsLiveValuesAndTheEnd();
};

void TstClassViewPage::pageShowsLiveValuesAndTheEnd()
{
    if (!QFile::exists(kChromium))
        QSKIP("Chromium is not installed (/usr/bin/chromium); scripts/install-deps.sh installs it");
    InterfaceLink::ResetForTest();
    LatestReads::instance().resetForTest();
    // The simulated inputs read as the I/O tab's polling reads them.
    QTimer polling;
    QObject::connect(&polling, &QTimer::timeout, [] {
        InterfaceLink::ReadAnalog(1);
        InterfaceLink::ReadAnalog(2);
        InterfaceLink::ReadInputs();
    });
    polling.start(50);
    NullChart chart;
    QTimer t1, t2, t3;
    YtRecorder yt(&chart, &t1);
    XyRecorder xy(&chart, &t2);
    BitRecorder bit(&chart, &t3);
    yt.Setup();
    xy.Setup();
    bit.Setup();
    ClassViewSource source(&yt, &xy, &bit);
    ClassView view(&source);
    view.setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    QVERIFY(view.switchOn());
    const QString url = view.addresses().value(0);
    QVERIFY(url.startsWith("http://127.0.0.1:"));

    QTemporaryDir profile;
    QProcess browser;
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setStandardErrorFile(profile.filePath("browser.log"));
    browser.start(kChromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                              "--disable-background-networking", "--disable-component-update", "--disable-sync",
                              "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                              "--remote-allow-origins=http://127.0.0.1",
                              "--user-data-dir=" + profile.path(), "--window-size=360,740", url});
    QVERIFY(browser.waitForStarted(10000));
    const auto stopBrowser = qScopeGuard([&] {
        browser.terminate();
        if (!browser.waitForFinished(5000))
            browser.kill();
        browser.waitForFinished(2000);
    });
    // The browser writes its DevTools port into the profile.
    QFile portFile(profile.filePath("DevToolsActivePort"));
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
    DevTools page;
    QVERIFY(page.open(socketUrl));

    // Input A as on the I/O tab: two decimals with a decimal comma and the unit.
    const QRegularExpression volts(QStringLiteral("^\\d,\\d\\d V$"));
    const QString readA = QStringLiteral("document.getElementById('a').textContent");
    QTRY_VERIFY_WITH_TIMEOUT(volts.match(page.evaluate(readA).toString()).hasMatch(), 20000);
    QCOMPARE(page.evaluate("document.getElementById('zustand').textContent").toString(), QString("Simulation"));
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

    // Switched off: the page says so within 2 s.
    QCOMPARE(page.evaluate("document.getElementById('ende').hidden").toBool(), true);
    view.switchOff();
    t.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!page.evaluate("document.getElementById('ende').hidden").toBool(), 4000);
    QVERIFY2(t.elapsed() <= 2000, QByteArray::number(t.elapsed()).constData());
    QCOMPARE(page.evaluate("document.getElementById('ende').textContent.trim()").toString(),
             QString("Klassenansicht beendet"));
    InterfaceLink::ResetForTest();
}

QTEST_GUILESS_MAIN(TstClassViewPage)
#include "tst_classviewpage.moc"
