// The first switch to each tab, as the user makes it after start: the time from the switch until
// the window is drawn (pages built, laid out, painted and put on the screen). Then the first
// switch to each page of the program tab's composer.
//   brovant-measure-tabswitch [ROUNDS]   each round a fresh window; prints milliseconds per switch
// Needs a display (xvfb-run -a ... will do).
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include "lbrovant1.h"
#include "programpage.h"
#include "session.h"

namespace {
// Switches and draws at once; returns milliseconds.
double drawnAfter(TForm1& w, const std::function<void()>& doSwitch)
{
    QElapsedTimer t;
    t.start();
    doSwitch();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // queued shows of new controls
    w.repaint();
    return double(t.nsecsElapsed()) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTextStream out(stdout);
    const QStringList tabs{"Brovant", "Ein-/Ausgänge", "TY-Schreiber", "XY-Schreiber", "Bit-Schreiber", "Programm"};
    for (int round = 1; round <= rounds; ++round) {
        Session session;
        TForm1 w(session);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return 1;
        QTest::qWait(200);  // the start is over
        out << "round " << round << "\n";
        for (int tab : {0, 2, 3, 4, 5}) {
            const double ms = drawnAfter(w, [&] { w.PageControl1->setCurrentIndex(tab); });
            out << QString("  tab %1 %2: %3 ms\n").arg(tab).arg(tabs.at(tab), -14).arg(ms, 0, 'f', 1);
            QTest::qWait(50);
        }
        QTabWidget* composer = w.programPage->PageControl2;
        for (int page = 0; page < composer->count(); ++page) {
            const double ms = drawnAfter(w, [&] { composer->setCurrentIndex(page); });
            out << QString("  composer page %1 %2: %3 ms\n").arg(page).arg(composer->tabText(page), -20).arg(ms, 0, 'f', 1);
        }
        out.flush();
    }
    return 0;
}
