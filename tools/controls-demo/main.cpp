// Shows the needle meter and the chart as the program uses them: three meters in bevelled
// panels (5-V scale with a red needle, the 3.3-V scale, and the analog output), a Y-t chart
// redrawing a stored curve from OnPainted, and an X-Y chart with a trace and a cursor marker
// drawn in XOR mode. Optional argument: --quit-after <ms>.
#include "amm.h"
#include "diagramm.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <vector>

namespace {

QFrame* Panel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setFixedSize(205, 137);
    panel->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    return panel;
}

TAnal* MeterIn(QWidget* parent, const QString& caption)
{
    QFrame* panel = Panel(parent);
    auto* meter = new TAnal(panel);
    panel->layout()->addWidget(meter);
    meter->setCaption(caption);
    return meter;
}

struct Sample { double t, v; };

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Brovant – Anzeigen"));
    auto* grid = new QGridLayout(&window);

    // Meters as on the I/O tab.
    auto* meters = new QHBoxLayout;
    TAnal* a1 = MeterIn(&window, QStringLiteral("2.51"));
    a1->setValue(128);
    a1->setNeedleColor(QColor(255, 0, 0));
    TAnal* a2 = MeterIn(&window, QStringLiteral("1.66"));
    a2->setScale(QStringLiteral("0;;;1;;;2;;;3;3.3"));
    a2->setValue(128);
    TAnal* a3 = MeterIn(&window, QStringLiteral("A-Ausgang"));
    a3->setValue(-1);
    for (TAnal* m : {a1, a2, a3})
        meters->addWidget(m->parentWidget());
    meters->addStretch();
    grid->addLayout(meters, 0, 0, 1, 2);

    // Y-t chart: 500 samples of a damped oscillation, redrawn from OnPainted in red and blue.
    auto* yt = new TDiagramm(&window);
    yt->setMinimumSize(430, 330);
    yt->setXmax(10);
    yt->setYmax(5);
    yt->setCaptionX(QStringLiteral("s"));
    yt->setCaptionY(QStringLiteral("V"));
    std::vector<Sample> curve;
    for (int i = 0; i < 500; ++i) {
        const double t = i * 0.02;
        curve.push_back({t, 2.5 + 2.2 * std::exp(-t / 6) * std::sin(2 * M_PI * 0.7 * t)});
    }
    QObject::connect(yt, &TDiagramm::OnPainted, yt, [&curve](TDiagramm* d) {
        d->setColorLine(QColor(255, 0, 0));
        for (size_t i = 1; i < curve.size(); ++i)
            d->DrawLine(curve[i - 1].t, curve[i - 1].v, curve[i].t, curve[i].v);
        d->setColorLine(d->palette().color(QPalette::Highlight));
        for (size_t i = 1; i < curve.size(); ++i)
            d->DrawLine(curve[i - 1].t, 5 - curve[i - 1].v, curve[i].t, 5 - curve[i].v);
    });
    grid->addWidget(yt, 1, 0);

    // X-Y chart: a Lissajous trace, the Sample line, and a cursor diamond drawn in XOR mode.
    auto* xy = new TDiagramm(&window);
    xy->setMinimumSize(430, 330);
    xy->setXmax(5);
    xy->setYmax(5);
    xy->setCaptionX(QStringLiteral("V"));
    xy->setCaptionY(QStringLiteral("V"));
    xy->setSample(true);
    xy->setMarker({TDiagramm::mtKreis, TDiagramm::mtKreuz});
    xy->setMarkerGroesse(5);
    QObject::connect(xy, &TDiagramm::OnPainted, xy, [](TDiagramm* d) {
        d->setColorLine(QColor(255, 0, 0));
        double px = 2.5, py = 2.5 + 2;
        for (int i = 1; i <= 400; ++i) {
            const double s = i * 2 * M_PI / 400;
            const double x = 2.5 + 2 * std::sin(3 * s), y = 2.5 + 2 * std::cos(2 * s);
            d->DrawLine(px, py, x, y);
            px = x;
            py = y;
        }
        d->Canvas().Pen.Width = 1;
        d->Canvas().Pen.Mode = TDiagramm::pmXor;
        d->DrawMarker(2.5, 2.5);
        d->Canvas().Pen.Mode = TDiagramm::pmCopy;
    });
    grid->addWidget(xy, 1, 1);

    window.show();
    const int quit = app.arguments().indexOf(QStringLiteral("--quit-after"));
    if (quit > 0 && quit + 1 < app.arguments().size())
        QTimer::singleShot(app.arguments().at(quit + 1).toInt(), &app, &QApplication::quit);
    return app.exec();
}
