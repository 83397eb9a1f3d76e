#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>
#include "bitrecorder.h"
#include "classview.h"
#include "classviewserver.h"
#include "classviewsource.h"
#include "connectionstate.h"
#include "httpclient.h"
#include "interfacelink.h"
#include "keptruns.h"
#include "latestreads.h"
#include "recordertables.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

// The class view's server on 127.0.0.1 and a free port: what it refuses, and what a page's
// polls get.
namespace {
// The three recorders on charts that draw nothing, reading a counter instead of a device, in a
// session of their own whose live values the tests set.
struct Recorders {
    Session session;
    NullChart chart;
    QTimer ytTimer, xyTimer, ddTimer;
    YtRecorder yt{session.link(), &chart, &ytTimer};
    XyRecorder xy{session.link(), &chart, &xyTimer};
    BitRecorder bit{session.link(), &chart, &ddTimer};
    int reads = 0;
    Recorders()
    {
        RecorderLink link = RecorderLink::Of(session.link());
        link.readAnalog = [this](int32_t channel) { return channel == 1 ? (10 + reads++) % 256 : 51; };
        link.readInputs = [this] { return reads++ % 256; };
        link.writeOutputs = [](uint8_t) {};
        yt.setLink(link);
        xy.setLink(link);
        bit.setLink(link);
        yt.Setup();
        xy.Setup();
        bit.Setup();
    }
};

QJsonObject json(const HttpAnswer& a)
{
    return QJsonDocument::fromJson(a.body).object();
}

uint32_t g_tick = 0;
uint32_t fixedTick()
{
    return g_tick;
}

// The messages the server logs while a test runs.
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    g_logged << QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + text;
}
}  // namespace

class TstClassViewServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void upgradeGetsOneRefusalAndNoLogLine_data();
    void upgradeGetsOneRefusalAndNoLogLine();
    void pipelinedRequestsAreCountedEach_data();
    void pipelinedRequestsAreCountedEach();
    void limitsHoldForRequestsSentInPieces_data();
    void limitsHoldForRequestsSentInPieces();
    void largestAnswersFitUnderTheUnsentBound();
    void unreadAnswersHoldFurtherRequests_data();
    void unreadAnswersHoldFurtherRequests();
    void everyAnswerCarriesTheSafetyHeaders();
    void keyIsNewAndLongEachTime();
    void sixtyFirstDeviceGets503();
    void ninthConnectionOfOneDeviceGets503();
    void idleAndUnfinishedConnectionsAreClosed();
    void pollGetsOnlyNewSamples();
    void newRecordingOrChannelSendsAllAgain();
    void triggeredRecordingShowsItsMoment();
    void liveValuesAsTheWindowShowsThem();
    void liveValuesCarryTheirAge_data();
    void liveValuesCarryTheirAge();
    void curvesHaveTheWindowsNamesAndColours_data();
    void curvesHaveTheWindowsNamesAndColours();
    void downloadAfterTheRecording();
    void switchedOffNothingAnswers();

private:
    std::unique_ptr<Recorders> m_rec;
    std::unique_ptr<ClassViewSource> m_source;
    std::unique_ptr<ClassViewServer> m_server;
    quint16 m_port = 0;
    QByteArray m_key;
    void startServer(const ClassViewLimits& limits = {});
};

void TstClassViewServer::init()
{
    m_rec = std::make_unique<Recorders>();
    m_source = std::make_unique<ClassViewSource>(m_rec->session, &m_rec->yt, &m_rec->xy, &m_rec->bit);
    startServer();
}

void TstClassViewServer::startServer(const ClassViewLimits& limits)
{
    m_server.reset();
    m_key = ClassViewServer::newKey();
    m_server = std::make_unique<ClassViewServer>(m_source.get(), m_key, limits);
    m_port = m_server->listenOn(QHostAddress(QHostAddress::LocalHost), 0, 0);
    QVERIFY(m_port != 0);
}

void TstClassViewServer::cleanup()
{
    SetTickSource(nullptr);
    m_server.reset();
    m_source.reset();
    m_rec.reset();
}

void TstClassViewServer::refusals_data()
{
    QTest::addColumn<QByteArray>("request");  // @KEY@ stands for the session's key
    QTest::addColumn<int>("status");
    const QByteArray host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("page with the key") << "GET /?k=@KEY@" + host + "\r\n" << 200;
    QTest::newRow("no key") << "GET /" + host + "\r\n" << 403;
    QTest::newRow("no key, values") << "GET /werte" + host + "\r\n" << 403;
    QTest::newRow("wrong key") << "GET /?k=00000000000000000000000000000000" + host + "\r\n" << 403;
    QTest::newRow("key one digit short") << "GET /?k=@KEY@" + host + "\r\n" << 403;  // cut below
    QTest::newRow("unknown path, no key") << "GET /etc/passwd" + host + "\r\n" << 403;
    QTest::newRow("POST") << "POST /werte?k=@KEY@" + host + "Content-Length: 5\r\n\r\nab=12" << 405;
    QTest::newRow("PUT") << "PUT /?k=@KEY@" + host + "Content-Length: 2\r\n\r\nhi" << 405;
    QTest::newRow("DELETE") << "DELETE /?k=@KEY@" + host + "\r\n" << 405;
    QTest::newRow("HEAD") << "HEAD /?k=@KEY@" + host + "\r\n" << 405;
    QTest::newRow("path with ..") << "GET /../klasse.js?k=@KEY@" + host + "\r\n" << 404;
    QTest::newRow("path with encoded ..") << "GET /%2e%2e/%2e%2e/etc/passwd?k=@KEY@" + host + "\r\n" << 404;
    QTest::newRow("unknown path") << "GET /brovant.ini?k=@KEY@" + host + "\r\n" << 404;
    QTest::newRow("download before any recording") << "GET /daten?k=@KEY@" + host + "\r\n" << 404;
    QTest::newRow("long request line") << "GET /?k=@KEY@&x=" + QByteArray(9000, 'a') + host + "\r\n" << 414;
    QTest::newRow("request line just fits") << "GET /?k=@KEY@&x=" + QByteArray(8000, 'a') + host + "\r\n" << 200;
    QTest::newRow("long header") << "GET /?k=@KEY@" + host + "X-Long: " + QByteArray(17000, 'b') + "\r\n\r\n" << 431;
    QByteArray many;
    for (int i = 0; i < 700; ++i)
        many += "X-H" + QByteArray::number(i) + ": 01234567890123456789\r\n";
    QTest::newRow("many short headers") << "GET /?k=@KEY@" + host + many + "\r\n" << 431;
    QTest::newRow("large body") << "POST /?k=@KEY@" + host + "Content-Length: 20000\r\n\r\n" + QByteArray(20000, 'c')
                                << 413;
}

void TstClassViewServer::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QByteArray key = m_key;
    if (QByteArray(QTest::currentDataTag()) == "key one digit short")
        key.chop(1);
    request.replace("@KEY@", key);
    HttpClient client(m_port);
    QVERIFY(client.connected());
    client.send(request);
    const HttpAnswer a = client.answer();
    QCOMPARE(a.status, status);
    if (status == 403)
        QVERIFY2(a.body.isEmpty(), a.body.constData());  // without detail
    if (status == 405)
        QCOMPARE(a.header("Allow"), QByteArray("GET"));
    if (status == 413 || status == 414 || status == 431 || status == 429)
        QVERIFY(client.waitClosed(3000));  // and the connection is taken away
    if (status == 200)
        QVERIFY(a.body.contains("/klasse.js?k=" + m_key));
}

void TstClassViewServer::upgradeGetsOneRefusalAndNoLogLine_data()
{
    QTest::addColumn<QByteArray>("request");
    const QByteArray ws = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    QTest::newRow("WebSocket with the key") << "GET /?k=@KEY@ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ws;
    QTest::newRow("WebSocket without a key") << "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ws;
    QTest::newRow("WebSocket to the values") << "GET /werte?k=@KEY@ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ws;
    QTest::newRow("upgrade in lower case, header first")
        << QByteArray("GET /?k=@KEY@ HTTP/1.1\r\nupgrade: WebSocket\r\nconnection: upgrade\r\nHost: x\r\n\r\n");
    QTest::newRow("HTTP/2 upgrade") << QByteArray("GET /?k=@KEY@ HTTP/1.1\r\nHost: x\r\nConnection: Upgrade, HTTP2-Settings\r\n"
                                                  "Upgrade: h2c\r\nHTTP2-Settings: AAMAAABkAARAAAAAAAIAAAAA\r\n\r\n");
    QTest::newRow("after a plain request on the same connection")
        << "GET /werte?k=@KEY@ HTTP/1.1\r\nHost: x\r\n\r\n@PAUSE@GET /?k=@KEY@ HTTP/1.1\r\nHost: x\r\n" + ws;
}

// A request to switch protocols gets exactly one answer, a refusal, and the connection ends; the
// server writes nothing to the log (standard error) for it.
void TstClassViewServer::upgradeGetsOneRefusalAndNoLogLine()
{
    QFETCH(QByteArray, request);
    request.replace("@KEY@", m_key);
    g_logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepMessage);
    const auto restore = qScopeGuard([before] { qInstallMessageHandler(before); });
    HttpClient client(m_port);
    QVERIFY(client.connected());
    const int pause = int(request.indexOf("@PAUSE@"));
    if (pause >= 0) {
        client.send(request.left(pause));
        QCOMPARE(client.answer().status, 200);
        request.remove(0, pause + 7);
    }
    client.send(request);
    const HttpAnswer a = client.answer();
    QCOMPARE(a.status, 403);
    QVERIFY(a.body.isEmpty());
    QCOMPARE(a.header("Cache-Control"), QByteArray("no-store"));
    QVERIFY(client.waitClosed(3000));
    // Nothing after the one answer.
    const HttpAnswer more = client.answer(200);
    QCOMPARE(more.status, 0);
    QVERIFY2(g_logged.isEmpty(), qPrintable(g_logged.join(QLatin1Char('\n'))));
    // The server goes on answering others.
    QCOMPARE(HttpGet(m_port, "/werte?k=" + m_key).status, 200);
}

void TstClassViewServer::pipelinedRequestsAreCountedEach_data()
{
    QTest::addColumn<QByteArray>("requests");  // all sent in one write
    QTest::addColumn<QList<int>>("statuses");  // the answers, in order
    QTest::addColumn<int>("maxWaiting");       // the limit on requests waiting for answers (0: default)
    const auto gets = [](int n, const QByteArray& key) {
        QByteArray r;
        // A poll and an unknown path by turns, so that the answers' order shows.
        for (int i = 0; i < n; ++i)
            r += (i % 2 == 0 ? "GET /werte?k=" : "GET /nichts?k=") + key + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        return r;
    };
    const auto statuses = [](int n) {
        QList<int> s;
        for (int i = 0; i < n; ++i)
            s << (i % 2 == 0 ? 200 : 404);
        return s;
    };
    QTest::newRow("40 GETs") << gets(40, "@KEY@") << statuses(40) << 0;
    QTest::newRow("60 GETs (over 4 KB)") << gets(60, "@KEY@") << statuses(60) << 0;
    QTest::newRow("200 GETs (15 KB)") << gets(200, "@KEY@") << statuses(200) << 0;
    // Two bodies of 3000 bytes: each within the 4-KB limit, together over it.
    const QByteArray post = "POST /werte?k=@KEY@ HTTP/1.1\r\nHost: x\r\nContent-Length: 3000\r\n\r\n" + QByteArray(3000, 'p');
    QTest::newRow("two bodies of 3000 bytes and a GET") << post + post + gets(1, "@KEY@") << QList<int>{405, 405, 200} << 0;
    // A body that holds a request line is no request of its own.
    const QByteArray inner = "GET /nichts HTTP/1.1\r\n\r\n";
    QTest::newRow("a request line inside a body")
        << "POST /werte?k=@KEY@ HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(inner.size()) + "\r\n\r\n"
               + inner + gets(2, "@KEY@")
        << QList<int>{405, 200, 404} << 0;
    QTest::newRow("one body over the limit after a GET")
        << gets(1, "@KEY@") + "POST /werte?k=@KEY@ HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'p')
        << QList<int>{200, 413} << 0;
    // A flood that the server has not answered yet is refused once it is over the limit.
    QTest::newRow("flood over the waiting limit") << gets(60, "@KEY@") << QList<int>{429} << 2000;
}

// Requests sent at once on one connection (pipelining) are answered one by one; the limits on a
// request's size count each request, and a bound on what waits for its answers stops a flood.
void TstClassViewServer::pipelinedRequestsAreCountedEach()
{
    QFETCH(QByteArray, requests);
    QFETCH(QList<int>, statuses);
    QFETCH(int, maxWaiting);
    if (maxWaiting > 0) {
        ClassViewLimits limits;
        limits.maxWaiting = maxWaiting;
        startServer(limits);
    }
    requests.replace("@KEY@", m_key);
    HttpClient client(m_port);
    QVERIFY(client.connected());
    client.send(requests);
    QList<int> got;
    for (int i = 0; i < statuses.size(); ++i) {
        const HttpAnswer a = client.answer();
        if (a.status == 0)
            break;
        got << a.status;
        if (a.status == 200)
            QCOMPARE(json(a).value("aus").toInt(), 0);  // a poll's answer, whole
    }
    QCOMPARE(got, statuses);
    if (statuses.last() >= 413) {
        QVERIFY(client.waitClosed(3000));
    } else {
        // The connection stays open for more, and nothing else came.
        QCOMPARE(client.answer(100).status, 0);
        QVERIFY(client.connected());
        client.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(client.answer().status, 200);
    }
}

void TstClassViewServer::limitsHoldForRequestsSentInPieces_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("page") << "GET /?k=@KEY@&x=" + QByteArray(3000, 'a') + host + "\r\n" << 200;
    QTest::newRow("long request line") << "GET /?k=@KEY@&x=" + QByteArray(9000, 'a') + host + "\r\n" << 414;
    QTest::newRow("long header") << "GET /?k=@KEY@" + host + "X-Long: " + QByteArray(17000, 'b') + "\r\n\r\n" << 431;
    QTest::newRow("body without a length") << "POST /?k=@KEY@" + host + "Transfer-Encoding: chunked\r\n\r\n"
                                                  + QByteArray(5000, 'c') << 413;
}

// QtHttpServer reads a request that comes in pieces as it comes; the guard counts each byte
// once all the same, so the limits hold.
void TstClassViewServer::limitsHoldForRequestsSentInPieces()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    request.replace("@KEY@", m_key);
    HttpClient client(m_port);
    QVERIFY(client.connected());
    for (int at = 0; at < request.size() && client.connected(); at += 250) {
        client.send(request.mid(at, 250));
        QTest::qWait(5);  // the server reads each piece by itself (the result is the same if not)
    }
    QCOMPARE(client.answer().status, status);
}

namespace {
constexpr int kLongestSpan = 22;  // 24 hours, the most samples

// Records until the recorder's store is full (or it ends by itself), then ends the recording.
void recordFull(Recorder& r)
{
    r.Click();
    r.timer()->stop();
    for (int i = 0; i < 20000 && r.recording(); ++i)
        r.Tick();
    if (r.recording())
        r.Click();
}

// The bytes of an answer as sent: status line, headers, blank line, body.
qint64 answerBytes(const HttpAnswer& a)
{
    qint64 n = 17 + 2 + a.body.size();
    for (const auto& h : a.headers)
        n += h.first.size() + 2 + h.second.size() + 2;
    return n;
}
}  // namespace

// A client that reads its answers is never held back: every answer the page can ask for, with
// each recorder's store full, is smaller than the bound of unsent bytes.
void TstClassViewServer::largestAnswersFitUnderTheUnsentBound()
{
    const qint64 bound = ClassViewLimits().maxUnsent;
    m_rec->yt.setChannel(ChAB);
    m_rec->yt.setSpanIndex(kLongestSpan);
    m_rec->bit.setSpanIndex(kLongestSpan);
    Recorder* recorders[] = {&m_rec->yt, &m_rec->xy, &m_rec->bit};
    qint64 largest = 0;
    for (Recorder* r : recorders) {
        recordFull(*r);
        QVERIFY(r->count() > 1000);
        for (const QByteArray& target : {QByteArray("/daten"), QByteArray("/werte")}) {
            const HttpAnswer a = HttpGet(m_port, target + "?k=" + m_key);
            QCOMPARE(a.status, 200);
            qInfo("%s after %d samples: %lld bytes", target.constData(), r->count(), answerBytes(a));
            largest = std::max(largest, answerBytes(a));
        }
    }
    for (const QByteArray& file : {QByteArray("/"), QByteArray("/klasse.js"), QByteArray("/klasse.css")})
        largest = std::max(largest, answerBytes(HttpGet(m_port, file + "?k=" + m_key)));
    QVERIFY2(largest < bound, QByteArray::number(largest).constData());
}

void TstClassViewServer::unreadAnswersHoldFurtherRequests_data()
{
    QTest::addColumn<bool>("readsLater");
    QTest::newRow("client reads later") << true;
    QTest::newRow("client never reads") << false;
}

// A client that sends many requests at once and reads none of the answers: the answers the
// server keeps for it stay within the bound of unsent bytes (plus the one answer that crossed
// it). Once it reads, the rest is answered in order; if it never reads, it is closed after the
// idle time, and what it got until then are whole answers in order.
void TstClassViewServer::unreadAnswersHoldFurtherRequests()
{
    QFETCH(bool, readsLater);
    ClassViewLimits limits;
    limits.idleMs = readsLater ? 20000 : 1500;
    // The 140 KB of requests all wait at once: over the bound of waiting requests they would get
    // 429 before the first answer (a client that sends them in parts stays within it).
    limits.maxWaiting = 256 * 1024;
    startServer(limits);
    m_rec->yt.setChannel(ChAB);
    m_rec->yt.setSpanIndex(kLongestSpan);
    recordFull(m_rec->yt);
    const HttpAnswer download = HttpGet(m_port, "/daten?k=" + m_key);
    QCOMPARE(download.status, 200);

    HttpClient client(m_port);
    QVERIFY(client.connected());
    client.socket()->setReadBufferSize(1);  // reads (next to) nothing for now
    // A download and an unknown path by turns, so that the answers' order shows.
    constexpr int kRequests = 2000;
    QByteArray requests;
    for (int i = 0; i < kRequests; ++i)
        requests += (i % 2 == 0 ? "GET /daten?k=" : "GET /nichts?k=") + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n";
    qint64 most = 0;  // the server's unsent bytes, looked at on each turn of the event loop
    QTimer look;
    look.setInterval(0);
    connect(&look, &QTimer::timeout, this, [&] {
        for (const QTcpSocket* s : m_server->guard()->findChildren<QTcpSocket*>())
            most = std::max(most, s->bytesToWrite());
    });
    look.start();
    client.send(requests);
    QTRY_COMPARE(m_server->guard()->heldCount(), 1);

    if (!readsLater) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->guard()->connectionCount(), 0, 10000);
        look.stop();
    }
    client.socket()->setReadBufferSize(0);
    int got = 0;
    for (; got < kRequests; ++got) {
        const HttpAnswer a = client.answer(readsLater ? 10000 : 2000);
        if (a.status == 0 || (a.closed && a.body.size() != a.header("Content-Length").toLongLong()))
            break;
        QCOMPARE(a.status, got % 2 == 0 ? 200 : 404);
        if (got % 2 == 0)
            QVERIFY(a.body == download.body);
    }
    look.stop();
    qInfo("answers read: %d of %d; most unsent bytes at once: %lld (bound %d, one download %lld bytes)", got,
          kRequests, most, limits.maxUnsent, answerBytes(download));
    QVERIFY2(most > limits.maxUnsent / 2, "the client was never held back: nothing shown");
    QVERIFY(most <= limits.maxUnsent + answerBytes(download));
    if (readsLater) {
        QCOMPARE(got, kRequests);
        QCOMPARE(m_server->guard()->heldCount(), 0);
        client.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(client.answer().status, 200);
    } else {
        QVERIFY(got < kRequests);
        QVERIFY(client.waitClosed(1000));
    }
}

void TstClassViewServer::everyAnswerCarriesTheSafetyHeaders()
{
    const QList<QByteArray> targets{"/?k=" + m_key, "/klasse.js?k=" + m_key, "/klasse.css?k=" + m_key,
                                    "/werte?k=" + m_key, "/", "/nichts?k=" + m_key};
    for (const QByteArray& target : targets) {
        const HttpAnswer a = HttpGet(m_port, target);
        QVERIFY2(a.status != 0, target.constData());
        QCOMPARE(a.header("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(a.header("X-Content-Type-Options"), QByteArray("nosniff"));
        const QByteArray csp = a.header("Content-Security-Policy");
        QVERIFY2(csp.startsWith("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'"),
                 csp.constData());
        QVERIFY(!csp.contains("unsafe"));
    }
    // The refusals the guard writes itself carry them too.
    HttpClient client(m_port);
    client.send("GET /?k=" + QByteArray(9000, 'x') + " HTTP/1.1\r\n\r\n");
    const HttpAnswer a = client.answer();
    QCOMPARE(a.status, 414);
    QCOMPARE(a.header("Cache-Control"), QByteArray("no-store"));
    QVERIFY(a.header("Content-Security-Policy").startsWith("default-src 'none'"));
    // The page's script and style are served as what they are, from the program's resources.
    QVERIFY(HttpGet(m_port, "/klasse.js?k=" + m_key).header("Content-Type").startsWith("text/javascript"));
    QVERIFY(HttpGet(m_port, "/klasse.css?k=" + m_key).header("Content-Type").startsWith("text/css"));
    QVERIFY(!HttpGet(m_port, "/?k=" + m_key).body.contains("<script>"));  // no inline script
}

void TstClassViewServer::keyIsNewAndLongEachTime()
{
    QSet<QByteArray> keys;
    for (int i = 0; i < 50; ++i) {
        const QByteArray k = ClassViewServer::newKey();
        QCOMPARE(k.size(), 32);  // 128 bits in hexadecimal digits
        QVERIFY(!QByteArray::fromHex(k).isEmpty());
        keys.insert(k);
    }
    QCOMPARE(keys.size(), 50);
}

void TstClassViewServer::sixtyFirstDeviceGets503()
{
    // Sixty devices, each from its own loopback address (the connections all go to 127.0.0.1).
    std::vector<std::unique_ptr<HttpClient>> devices;
    for (int i = 0; i < 60; ++i) {
        devices.push_back(std::make_unique<HttpClient>(m_port, QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i))));
        QVERIFY(devices.back()->connected());
        devices.back()->send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(devices.back()->answer().status, 200);
    }
    QCOMPARE(m_server->guard()->deviceCount(), 60);
    HttpClient sixtyFirst(m_port, QHostAddress(QStringLiteral("127.0.0.100")));
    sixtyFirst.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(sixtyFirst.answer().status, 503);
    QVERIFY(sixtyFirst.waitClosed(3000));
    // A device already in keeps its place: another connection of it is answered.
    HttpClient again(m_port, QHostAddress(QStringLiteral("127.0.0.10")));
    again.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(again.answer().status, 200);
    // One leaves, and the next device gets in.
    devices[5].reset();
    QTRY_COMPARE(m_server->guard()->deviceCount(), 59);
    HttpClient next(m_port, QHostAddress(QStringLiteral("127.0.0.101")));
    next.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(next.answer().status, 200);
}

void TstClassViewServer::ninthConnectionOfOneDeviceGets503()
{
    std::vector<std::unique_ptr<HttpClient>> connections;
    for (int i = 0; i < 8; ++i) {
        connections.push_back(std::make_unique<HttpClient>(m_port));
        connections.back()->send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(connections.back()->answer().status, 200);
    }
    QCOMPARE(m_server->guard()->deviceCount(), 1);
    HttpClient ninth(m_port);
    ninth.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(ninth.answer().status, 503);
}

void TstClassViewServer::idleAndUnfinishedConnectionsAreClosed()
{
    ClassViewLimits limits;
    limits.idleMs = 400;
    startServer(limits);
    // Kept alive between polls, closed once no request came for the idle time.
    HttpClient idle(m_port);
    idle.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(idle.answer().status, 200);
    QTest::qWait(200);
    QVERIFY(idle.connected());
    idle.send("GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(idle.answer().status, 200);
    QElapsedTimer t;
    t.start();
    QVERIFY(idle.waitClosed(3000));
    QVERIFY2(t.elapsed() >= 300, QByteArray::number(t.elapsed()).constData());
    // A request that trickles in byte by byte never counts as activity.
    HttpClient slow(m_port);
    t.restart();
    const QByteArray partial = "GET /werte?k=" + m_key + " HTTP/1.1\r\nHost: x\r\n";
    int sent = 0;
    while (slow.connected() && sent < partial.size() && t.elapsed() < 3000) {
        slow.send(partial.mid(sent++, 1));
        QTest::qWait(50);
    }
    QVERIFY(slow.waitClosed(3000));
    QVERIFY2(t.elapsed() < 2000, QByteArray::number(t.elapsed()).constData());
    QCOMPARE(m_server->guard()->connectionCount(), 0);
}

void TstClassViewServer::pollGetsOnlyNewSamples()
{
    YtRecorder& yt = m_rec->yt;
    yt.setChannel(ChAB);
    yt.Click();  // starts, with the first sample
    yt.timer()->stop();
    for (int i = 0; i < 4; ++i)
        yt.Tick();
    QCOMPARE(yt.count(), 5);

    // A late page gets everything there is.
    QJsonObject rec = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    QCOMPARE(rec.value("art").toString(), QString("yt"));
    QVERIFY(rec.value("laeuft").toBool());
    QCOMPARE(rec.value("ab").toInt(), 0);
    QJsonArray values = rec.value("werte").toArray();
    QCOMPARE(values.size(), 5);
    const QString series = rec.value("serie").toString();
    // Sample i: time in s, channel A's volts (red curve), B's volts (the highlight).
    const YtRecorder::YTSample& s3 = yt.samples()[3];
    QCOMPARE(values[3].toArray()[0].toDouble(), s3.Time / 1000.0);
    QCOMPARE(values[3].toArray()[1].toDouble(), std::round(s3.A / m_rec->session.voltageScale().divisor() * 1e4) / 1e4);
    QCOMPARE(values[3].toArray()[2].toDouble(), 1.0);  // 51 counts

    // Nothing new: nothing sent.
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + series.toUtf8() + "&ab=5")).value("aufnahme").toObject();
    QCOMPARE(rec.value("werte").toArray().size(), 0);
    QCOMPARE(rec.value("ab").toInt(), 5);

    for (int i = 0; i < 3; ++i)
        yt.Tick();
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + series.toUtf8() + "&ab=5")).value("aufnahme").toObject();
    QCOMPARE(rec.value("serie").toString(), series);
    QCOMPARE(rec.value("ab").toInt(), 5);
    values = rec.value("werte").toArray();
    QCOMPARE(values.size(), 3);
    QCOMPARE(values[0].toArray()[0].toDouble(), yt.samples()[5].Time / 1000.0);
    QCOMPARE(rec.value("anzahl").toInt(), 8);
    // A page that says it has more than there are missed a new beginning: it gets everything.
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + series.toUtf8() + "&ab=99")).value("aufnahme").toObject();
    QCOMPARE(rec.value("ab").toInt(), 0);
    QCOMPARE(rec.value("werte").toArray().size(), 8);
    // The voltage switch after the start changes nothing of the recording: same series, same volts.
    m_rec->session.voltageScale().setDivisor(kVoltsDivisor3V3);
    rec = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    m_rec->session.voltageScale().setDivisor(kVoltsDivisor5V);
    QCOMPARE(rec.value("serie").toString(), series);
    QCOMPARE(rec.value("werte").toArray()[3].toArray()[2].toDouble(), 1.0);
}

void TstClassViewServer::triggeredRecordingShowsItsMoment()
{
    YtRecorder& yt = m_rec->yt;
    yt.Click();
    yt.timer()->stop();
    yt.Tick();
    yt.Click();  // a first recording of two samples
    TriggerSetting trigger;
    trigger.kind = TriggerSetting::ARises;
    trigger.thresholdVolts = 1.0;  // input A counts up from 12 and passes 51 counts
    trigger.preTriggerPercent = 10;
    yt.setTrigger(trigger);
    yt.Click();
    yt.timer()->stop();
    QVERIFY(yt.waiting());
    // While it waits, the page keeps the previous recording and says that it waits.
    QJsonObject rec = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    QVERIFY(rec.value("wartet").toBool());
    QVERIFY(rec.value("trigger").isNull());
    QCOMPARE(rec.value("werte").toArray().size(), 2);
    const QString waitingSeries = rec.value("serie").toString();
    for (int i = 0; i < 200 && yt.waiting(); ++i)
        yt.Tick();
    QVERIFY(!yt.waiting());
    yt.Tick();
    // Fired: a new series from the first pre-trigger sample, with the trigger's moment.
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + waitingSeries.toUtf8() + "&ab=2")).value("aufnahme").toObject();
    QVERIFY(rec.value("serie").toString() != waitingSeries);
    QCOMPARE(rec.value("ab").toInt(), 0);
    QCOMPARE(rec.value("werte").toArray().size(), yt.count());
    QVERIFY(!rec.value("wartet").toBool());
    QVERIFY(yt.triggerTimeMs() > 0);
    QCOMPARE(rec.value("trigger").toDouble(), yt.triggerTimeMs() / 1000.0);
}

void TstClassViewServer::newRecordingOrChannelSendsAllAgain()
{
    YtRecorder& yt = m_rec->yt;
    yt.Click();
    yt.timer()->stop();
    yt.Tick();
    yt.Tick();
    QJsonObject rec = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    const QString first = rec.value("serie").toString();
    // Another channel draws the stored samples otherwise: all of them again.
    yt.setChannel(ChB);
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + first.toUtf8() + "&ab=3")).value("aufnahme").toObject();
    QVERIFY(rec.value("serie").toString() != first);
    QCOMPARE(rec.value("ab").toInt(), 0);
    QCOMPARE(rec.value("werte").toArray().size(), 3);
    QVERIFY(rec.value("werte").toArray()[1].toArray()[1].isNull());  // B alone: no red curve
    // The bit recorder started last is shown from then on.
    yt.Click();
    m_rec->bit.Click();
    m_rec->bit.timer()->stop();
    rec = json(HttpGet(m_port, "/werte?k=" + m_key + "&serie=" + rec.value("serie").toString().toUtf8() + "&ab=3"))
              .value("aufnahme")
              .toObject();
    QCOMPARE(rec.value("art").toString(), QString("bit"));
    QCOMPARE(rec.value("ab").toInt(), 0);
    QCOMPARE(rec.value("werte").toArray().size(), 1);
}

void TstClassViewServer::liveValuesAsTheWindowShowsThem()
{
    QJsonObject d = json(HttpGet(m_port, "/werte?k=" + m_key));
    QVERIFY(d.value("a").isNull());  // nothing read yet
    QVERIFY(d.value("aufnahme").isNull());
    QCOMPARE(d.value("zustand").toString(), QString("SIMULIERT"));
    m_rec->session.latestReads().recordAnalog(1, 120);
    m_rec->session.latestReads().recordAnalog(2, 255);
    m_rec->session.latestReads().recordInputs(0xA5);
    m_rec->session.link().WriteOutputs(0x3C);
    d = json(HttpGet(m_port, "/werte?k=" + m_key));
    QCOMPARE(d.value("a").toString(), QString("2,35"));
    QCOMPARE(d.value("b").toString(), QString("5,00"));
    QCOMPARE(d.value("ein").toInt(), 0xA5);
    QCOMPARE(d.value("aus").toInt(), 0x3C);
    // The 3.3-V scale's divisor, and the state word as the indicator has it.
    m_rec->session.voltageScale().setDivisor(kVoltsDivisor3V3);
    d = json(HttpGet(m_port, "/werte?k=" + m_key));
    m_rec->session.voltageScale().setDivisor(kVoltsDivisor5V);
    QCOMPARE(d.value("a").toString(), QString("1,55"));
    QCOMPARE(d.value("skala").toString(), QString("3,3 V"));
    // The unit the page writes after each live value.
    QCOMPARE(d.value("einheit").toObject().value("a").toString(), QString("V"));
    QCOMPARE(d.value("einheit").toObject().value("b").toString(), QString("V"));
    m_rec->session.connectionState().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    m_rec->session.connectionState().deviceLost();
    QCOMPARE(json(HttpGet(m_port, "/werte?k=" + m_key)).value("zustand").toString(), QString("Verbindung verloren"));
}

void TstClassViewServer::liveValuesCarryTheirAge_data()
{
    // As the projector view labels its values: the age of each value read that long ago (-1: never
    // read), the connection state, and what the page is told to show beside the value ("" while
    // live) and the state's word.
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("word");
    QTest::newRow("just read") << 40 << "simulation" << "" << "SIMULIERT";
    QTest::newRow("a second old is still live") << 1000 << "hardware" << "" << "Hardware";
    QTest::newRow("1,5 s: greyed") << 1500 << "hardware" << "vor 1 s" << "Hardware";
    QTest::newRow("8 s after a recording") << 8000 << "simulation" << "vor 8 s" << "SIMULIERT";
    QTest::newRow("8 min after the loss") << 480000 << "verloren" << "vor 8 min" << "Verbindung verloren";
    QTest::newRow("two hours") << 7300000 << "hardware" << "vor 2 h" << "Hardware";
    QTest::newRow("never read") << -1 << "hardware" << "—" << "Hardware";
    QTest::newRow("never read, lost") << -1 << "verloren" << "—" << "Verbindung verloren";
}

// The live values carry their age: the page greys them with their age exactly as the projector
// view does (the same rule), and says what the projector's state line says.
void TstClassViewServer::liveValuesCarryTheirAge()
{
    QFETCH(int, ageMs);
    QFETCH(QString, mode);
    QFETCH(QString, label);
    QFETCH(QString, word);
    SetTickSource(fixedTick);
    g_tick = 50000;
    if (ageMs >= 0) {
        m_rec->session.latestReads().recordAnalog(1, 229);
        m_rec->session.latestReads().recordInputs(165);
    }
    // B is read now: live beside the old ones.
    g_tick += uint32_t(std::max(ageMs, 0));
    m_rec->session.latestReads().recordAnalog(2, 25);
    if (mode != "simulation")
        m_rec->session.connectionState().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    if (mode == "verloren")
        m_rec->session.connectionState().deviceLost();
    const QJsonObject d = json(HttpGet(m_port, "/werte?k=" + m_key));
    const QJsonObject ages = d.value("alter").toObject(), ms = d.value("alterMs").toObject();
    QCOMPARE(ages.value("a").toString(), label);
    QCOMPARE(ages.value("ein").toString(), label);
    QCOMPARE(ages.value("b").toString(), QString());
    QCOMPARE(ms.value("b").toDouble(), 0.0);
    if (ageMs < 0) {
        QVERIFY(ms.value("a").isNull());
        QVERIFY(d.value("a").isNull());
    } else {
        QCOMPARE(ms.value("a").toDouble(), double(ageMs));
        QCOMPARE(ms.value("ein").toDouble(), double(ageMs));
        QCOMPARE(d.value("a").toString(), QString("4,49"));  // the value stays, greyed by its label
    }
    QCOMPARE(d.value("zustand").toString(), word);
    QCOMPARE(d.value("modus").toString(), mode);
}

void TstClassViewServer::curvesHaveTheWindowsNamesAndColours_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("A") << int(ChA) << QStringList{"A-Eingang"} << QStringList{"#ff0000"} << QList<int>{1};
    QTest::newRow("B") << int(ChB) << QStringList{"B-Eingang"} << QStringList{"#123456"} << QList<int>{2};
    QTest::newRow("A und B") << int(ChAB) << QStringList{"A-Eingang", "B-Eingang"} << QStringList{"#ff0000", "#123456"}
                             << QList<int>{1, 2};
    QTest::newRow("A-B") << int(ChAminusB) << QStringList{"(A-B)-Eingang"} << QStringList{"#ff0000"} << QList<int>{1};
}

// Each curve of the page's chart comes with its name in the window's channel list and the colour
// the window draws it in, for the page's key.
void TstClassViewServer::curvesHaveTheWindowsNamesAndColours()
{
    QFETCH(int, channel);
    QFETCH(QStringList, names);
    QFETCH(QStringList, colours);
    QFETCH(QList<int>, columns);
    m_source->setCurveColors([] { return ClassViewSource::CurveColors{QStringLiteral("#ff0000"), QStringLiteral("#123456")}; });
    YtRecorder& yt = m_rec->yt;
    yt.setChannel(channel);
    yt.Click();
    yt.timer()->stop();
    yt.Tick();
    const QJsonObject rec = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    const QJsonArray curves = rec.value("kurven").toArray();
    QCOMPARE(curves.size(), names.size());
    for (int i = 0; i < curves.size(); ++i) {
        const QJsonObject c = curves[i].toObject();
        QCOMPARE(c.value("name").toString(), names[i]);
        QCOMPARE(c.value("farbe").toString(), colours[i]);
        QCOMPARE(c.value("spalte").toInt(), columns[i]);
        // The column holds the curve's values.
        QVERIFY(!rec.value("werte").toArray()[0].toArray()[columns[i]].isNull());
    }
    // The other recorders' single curve is named as their title says.
    yt.Click();
    m_rec->xy.setQuantityX(0);
    m_rec->xy.setQuantityY(1);
    m_rec->xy.Click();
    m_rec->xy.timer()->stop();
    const QJsonObject xy = json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject();
    QCOMPARE(xy.value("kurven").toArray()[0].toObject().value("name").toString(), QString("B-Eingang über A-Eingang"));
    m_rec->xy.Click();
}

void TstClassViewServer::downloadAfterTheRecording()
{
    YtRecorder& yt = m_rec->yt;
    yt.Click();
    yt.timer()->stop();
    yt.Tick();
    QCOMPARE(HttpGet(m_port, "/daten?k=" + m_key).status, 404);  // still recording
    QVERIFY(!json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject().value("daten").toBool());
    yt.Click();
    QVERIFY(json(HttpGet(m_port, "/werte?k=" + m_key)).value("aufnahme").toObject().value("daten").toBool());
    const HttpAnswer a = HttpGet(m_port, "/daten?k=" + m_key);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.header("Content-Disposition"), QByteArray("attachment; filename=\"TY.csv\""));
    QVERIFY(a.header("Content-Type").startsWith("text/csv"));
    // The runs' CSV of this recording, as the recorder's runs export writes it.
    Run run = YtRunFrom(yt);
    run.name = QStringLiteral("TY-Schreiber");
    QCOMPARE(a.body, RunsCsv({run}));
    QVERIFY(a.body.startsWith("\xEF\xBB\xBF" "TY-Schreiber: t in s;"));
    QCOMPARE(a.body.count("\r\n"), 1 + yt.count());
    QCOMPARE(HttpGet(m_port, "/daten").status, 403);
    // An X-Y recording has no runs: its export text.
    m_rec->xy.Click();
    m_rec->xy.timer()->stop();
    m_rec->xy.Tick();
    m_rec->xy.Click();
    const HttpAnswer xy = HttpGet(m_port, "/daten?k=" + m_key);
    QCOMPARE(xy.header("Content-Disposition"), QByteArray("attachment; filename=\"XY.txt\""));
    QCOMPARE(QString::fromUtf8(xy.body), m_rec->xy.exportText());
}

void TstClassViewServer::switchedOffNothingAnswers()
{
    ClassView view(m_source.get());
    view.setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    QVERIFY(!view.isOn());
    QVERIFY(view.addresses().isEmpty());
    QVERIFY(view.switchOn());
    const quint16 port = view.port();
    const QByteArray key = view.key();
    QCOMPARE(view.addresses(), QStringList{"http://127.0.0.1:" + QString::number(port) + "/?k=" + key});
    HttpClient open(port);
    open.send("GET /werte?k=" + key + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(open.answer().status, 200);
    QTRY_COMPARE(view.devices(), 1);
    view.switchOff();
    QVERIFY(open.waitClosed(1000));  // open connections end at once
    QTest::qWait(50);
    HttpClient later(port);
    QVERIFY(!later.connected());
    // On again: another key; the old one opens nothing.
    QVERIFY(view.switchOn());
    QVERIFY(view.key() != key);
    QCOMPARE(HttpGet(view.port(), "/?k=" + key).status, 403);
    QCOMPARE(HttpGet(view.port(), "/?k=" + view.key()).status, 200);
}

QTEST_GUILESS_MAIN(TstClassViewServer)
#include "tst_classviewserver.moc"
