// The class view under load: the program with a Y-t recording at 20 ms from a device, and 40
// devices polling the page's values as the page does, all on 127.0.0.1.
//   brovant-measure-classview SECONDS CLIENTS PORT-PATH
// runs the window (it needs a display: xvfb-run -a), connects the device on PORT-PATH (a device
// emulator's pseudo-terminal), switches the class view on (127.0.0.1 only), starts a continuous
// Y-t recording of 10 s spans (20 ms a sample) and starts CLIENTS polling clients in a second
// process (the same program, mode "clients"). After SECONDS it reports the program's processor
// time (its own process only), the samples the recording took against those its spans ask for,
// and the clients' poll latencies. CLIENTS 0 gives the figures without the page's load.
//   brovant-measure-classview clients PORT KEY CLIENTS SECONDS
// is the clients' side alone: each polls /werte five times a second with the series and count
// it has, like the page; prints the number of polls, failures and the latency percentiles.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <sys/resource.h>
#include "classview.h"
#include "connectionstate.h"
#include "iopanel.h"
#include "lbrovant1.h"
#include "session.h"
#include "ytpage.h"

namespace {
double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One polling device: a keep-alive connection, a poll every 200 ms after the last answer's
// request began (as the page), a new connection when the server closed it.
class Poller : public QObject {
public:
    // Each device from its own loopback address (127.0.0.10 and up), as the server counts devices
    // by address; every connection goes to 127.0.0.1.
    Poller(int index, quint16 port, QByteArray key, std::vector<double>* latencies, int* failures)
        : m_from(QStringLiteral("127.0.0.%1").arg(10 + index)), m_port(port), m_key(std::move(key)),
          m_latencies(latencies), m_failures(failures)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, &Poller::read);
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            if (m_waiting) {
                ++*m_failures;
                m_waiting = false;
                QTimer::singleShot(200, this, &Poller::poll);
            }
        });
        m_next.setSingleShot(true);
        connect(&m_next, &QTimer::timeout, this, &Poller::poll);
    }
    void poll()
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            m_socket.bind(m_from, 0);
            m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
        }
        m_buffer.clear();
        m_waiting = true;
        m_clock.start();
        m_socket.write("GET /werte?k=" + m_key + "&serie=" + QUrl::toPercentEncoding(m_series) + "&ab="
                       + QByteArray::number(m_have) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    void stop() { m_next.stop(); m_socket.abort(); m_waiting = false; }

private:
    void read()
    {
        m_buffer += m_socket.readAll();
        const int head = int(m_buffer.indexOf("\r\n\r\n"));
        if (head < 0)
            return;
        const int lengthAt = int(m_buffer.indexOf("Content-Length: "));
        const int length = m_buffer.mid(lengthAt + 16, m_buffer.indexOf('\r', lengthAt) - lengthAt - 16).toInt();
        if (m_buffer.size() < head + 4 + length)
            return;
        const double ms = m_clock.nsecsElapsed() / 1e6;
        m_waiting = false;
        if (!m_buffer.startsWith("HTTP/1.1 200")) {
            ++*m_failures;
        } else {
            m_latencies->push_back(ms);
            const QJsonObject rec = QJsonDocument::fromJson(m_buffer.mid(head + 4, length)).object().value("aufnahme").toObject();
            if (!rec.isEmpty()) {
                if (rec.value("serie").toString() != QString::fromUtf8(m_series)) {
                    m_series = rec.value("serie").toString().toUtf8();
                    m_have = 0;
                }
                m_have = rec.value("ab").toInt() + int(rec.value("werte").toArray().size());
            }
        }
        m_next.start(std::max(0, 200 - int(ms)));
    }

    QHostAddress m_from;
    quint16 m_port;
    QByteArray m_key;
    std::vector<double>* m_latencies;
    int* m_failures;
    QTcpSocket m_socket;
    QTimer m_next;
    QElapsedTimer m_clock;
    QByteArray m_buffer, m_series;
    int m_have = 0;
    bool m_waiting = false;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())))];
}

int clients(QCoreApplication& app, quint16 port, const QByteArray& key, int count, int seconds)
{
    std::vector<double> latencies;
    int failures = 0;
    std::vector<std::unique_ptr<Poller>> pollers;
    for (int i = 0; i < count; ++i) {
        pollers.push_back(std::make_unique<Poller>(i, port, key, &latencies, &failures));
        QTimer::singleShot(i * 200 / std::max(1, count), pollers.back().get(), &Poller::poll);  // spread over a period
    }
    QTimer::singleShot(seconds * 1000, &app, [&] {
        for (auto& p : pollers)
            p->stop();
        QTextStream(stdout) << "polls=" << latencies.size() << " polls_per_s=" << double(latencies.size()) / seconds
                            << " failures=" << failures << " p50_ms=" << percentile(latencies, 50)
                            << " p99_ms=" << percentile(latencies, 99) << " max_ms="
                            << (latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()))
                            << Qt::endl;
        app.quit();
    });
    return app.exec();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && QByteArray(argv[1]) == "clients") {
        QCoreApplication app(argc, argv);
        return clients(app, quint16(QByteArray(argv[2]).toUInt()), argv[3], QByteArray(argv[4]).toInt(),
                       QByteArray(argv[5]).toInt());
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: brovant-measure-classview SECONDS CLIENTS PORT-PATH\n");
        return 2;
    }
    const int seconds = QByteArray(argv[1]).toInt();
    const int clientCount = QByteArray(argv[2]).toInt();
    const QString portPath = QString::fromLocal8Bit(argv[3]);
    qputenv("BROVANT_PORTS", portPath.toLocal8Bit());
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Session session;
    TForm1 form(session);
    form.show();
    // Connect the device as the user does: select its port, "Seriell verbinden".
    form.ioPanel->Timer1Timer();
    const QList<QListWidgetItem*> items = form.ioPanel->ListBoxCOM->findItems(portPath, Qt::MatchExactly);
    if (items.isEmpty()) {
        out << "port not listed: " << portPath << Qt::endl;
        return 1;
    }
    form.ioPanel->ListBoxCOM->setCurrentItem(items.first());
    form.ioPanel->Button1Click();
    if (session.connectionState().mode() != ConnectionState::Mode::Hardware) {
        out << "no device answered on " << portPath << Qt::endl;
        return 1;
    }
    ClassView* view = form.classView();
    view->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    if (!view->switchOn())
        return 1;
    // Y-t, 10 s spans of 500 samples (20 ms), continuous, on the Y-t tab as a teacher would.
    form.PageControl1->setCurrentIndex(2);
    YtRecorder* yt = form.ytPage->ytRecorder();
    yt->setSpanIndex(3);
    yt->setContinuous(true);
    int samples = 0, asked = 0, spans = 0;
    bool stopping = false;
    QObject::connect(yt, &Recorder::recordingEnded, [&] {
        if (stopping)
            return;  // the last span, cut short by the end of the measurement
        samples += yt->count();
        asked += yt->points();
        ++spans;
    });
    QProcess clientProcess;
    clientProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTimer::singleShot(1000, [&] {
        form.ytPage->ButtonYTClick();
        if (clientCount > 0)
            clientProcess.start(QCoreApplication::applicationFilePath(),
                                {"clients", QString::number(view->port()), QString::fromLatin1(view->key()),
                                 QString::number(clientCount), QString::number(seconds)});
    });
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1500, [&] {
        cpuStart = cpuSeconds();
        wall.start();
    });
    QTimer::singleShot(1500 + seconds * 1000, [&] {
        const double cpu = cpuSeconds() - cpuStart;
        const double secs = wall.elapsed() / 1000.0;
        stopping = true;
        if (yt->recording())
            form.ytPage->ButtonYTClick();
        clientProcess.waitForFinished(10000);
        out << "program: seconds=" << secs << " cpu_s=" << cpu << " percent_of_a_core=" << cpu / secs * 100.0
            << " devices_at_end=" << view->devices() << Qt::endl;
        out << "recording: spans=" << spans << " samples=" << samples << " asked_by_full_spans=" << asked << Qt::endl;
        out << "clients: " << QString::fromUtf8(clientProcess.readAllStandardOutput()).trimmed() << Qt::endl;
        app.quit();
    });
    return app.exec();
}
