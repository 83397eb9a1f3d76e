// Measures what the once-a-second port scan costs:
//   brovant-measure-portscan scan N      time per scan over N scans, and the list once
//   brovant-measure-portscan idle S      processor time of the window on the start page over S seconds
//   brovant-measure-portscan gaps S      largest gap between two polls on the I/O tab over S seconds
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>
#include "lbrovant1.h"
#include "portlist.h"
#include "serialport.h"
#include "session.h"

namespace {
double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const QString mode = args.at(1);
    const int n = args.at(2).toInt();

    if (mode == QLatin1String("scan")) {
        QElapsedTimer t;
        t.start();
        QStringList list;
        for (int i = 0; i < n; ++i)
            list = SortedPortNames(ListSerialPorts());
        const qint64 ns = t.nsecsElapsed();
        out << "scans=" << n << " us_per_scan=" << (n ? double(ns) / n / 1000.0 : 0.0) << Qt::endl;
        for (const QString& name : list)
            out << name << Qt::endl;
        return 0;
    }

    Session session;
    TForm1 form(session);
    form.show();
    if (mode == QLatin1String("idle")) {
        form.PageControl1->setCurrentIndex(0);
        double start = 0;
        QTimer::singleShot(2000, [&] { start = cpuSeconds(); });
        QTimer::singleShot(2000 + n * 1000, [&] {
            const double used = cpuSeconds() - start;
            out << "seconds=" << n << " cpu_s=" << used << " percent_of_a_core=" << used / n * 100.0 << Qt::endl;
            app.quit();
        });
        return app.exec();
    }
    if (mode == QLatin1String("gaps")) {
        QElapsedTimer t;
        qint64 last = -1, largest = 0, count = 0;
        QObject::connect(form.Timer2, &QTimer::timeout, [&] {
            const qint64 now = t.nsecsElapsed();
            if (last >= 0 && now - last > largest)
                largest = now - last;
            last = now;
            ++count;
        });
        QTimer::singleShot(1000, [&] { t.start(); last = -1; count = 0; });
        QTimer::singleShot(1000 + n * 1000, [&] {
            out << "seconds=" << n << " polls=" << count << " interval_ms=" << form.Timer2->interval()
                << " largest_gap_ms=" << largest / 1e6 << Qt::endl;
            app.quit();
        });
        return app.exec();
    }
    return 2;
}
