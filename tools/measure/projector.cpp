// Measures what the open projector view costs while the main window shows the start page, so that
// only the view asks for the polling:
//   brovant-measure-projector S [WIDTHxHEIGHT]
// opens the view (full screen, or as a window of the given size), waits 2 s, then reports the
// processor time of the program over S seconds, the polls and the repaints of the view.
#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>
#include "lbrovant1.h"
#include "projectorview.h"
#include "session.h"

namespace {
double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const int seconds = args.at(1).toInt();
    Session session;
    TForm1 form(session);
    form.show();
    form.PageControl1->setCurrentIndex(0);
    form.toggleProjectorView();
    ProjectorView* view = form.projectorView();
    if (args.size() > 2) {
        const QStringList wh = args.at(2).split(QLatin1Char('x'));
        if (wh.size() == 2) {
            view->toggleFullScreen();
            view->resize(wh.at(0).toInt(), wh.at(1).toInt());
        }
    }
    PaintCounter counter;
    view->installEventFilter(&counter);
    int polls = 0;
    QObject::connect(form.Timer2, &QTimer::timeout, [&] { ++polls; });
    double start = 0;
    QTimer::singleShot(2000, [&] {
        start = cpuSeconds();
        polls = 0;
        counter.paints = 0;
    });
    QTimer::singleShot(2000 + seconds * 1000, [&] {
        const double used = cpuSeconds() - start;
        out << "seconds=" << seconds << " view=" << view->width() << "x" << view->height() << " polls=" << polls
            << " paints=" << counter.paints << " cpu_s=" << used << " percent_of_a_core=" << used / seconds * 100.0
            << Qt::endl;
        app.quit();
    });
    return app.exec();
}
