#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTcpSocket>
#include <QToolButton>
#include <QtTest>
#include "classview.h"
#include "classviewwindow.h"
#include "diagrammchart.h"
#include "httpclient.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include "connectionindicator.h"
#include "interfacelink.h"
#include "lbrovant1.h"
#include "projectorview.h"
#include "recordertables.h"
#include "session.h"
#include "ytpage.h"
#include "ytrecorder.h"

namespace {
bool isDark(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & 0xffffff) == 0;
}
bool isLight(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & 0xffffff) == 0xffffff;
}

// Whether `shot` shows `code` (a ClassViewQrImage at one pixel per module, quiet zone included)
// at some whole number of pixels per module: each candidate for its top-left finder pattern (dark,
// light, three dark, light, dark in a row, behind light) is checked module by module.
bool showsCode(const QImage& shot, const QImage& code)
{
    constexpr int kQuiet = 4;
    const int modules = code.width() - 2 * kQuiet;
    const auto runFrom = [&](int x, int y, bool dark) {
        int end = x;
        while (end < shot.width() && (dark ? isDark(shot, end, y) : isLight(shot, end, y)))
            ++end;
        return end - x;
    };
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 1; x < shot.width(); ++x) {
            if (!isLight(shot, x - 1, y) || !isDark(shot, x, y))
                continue;
            const int m = runFrom(x, y, true);
            int at = x + m;
            if (runFrom(at, y, false) != m || runFrom(at + m, y, true) != 3 * m
                || runFrom(at + 4 * m, y, false) != m || runFrom(at + 5 * m, y, true) != m)
                continue;
            int top = y;
            while (top > 0 && isDark(shot, x, top - 1))
                --top;
            bool same = x + modules * m <= shot.width() && top + modules * m <= shot.height();
            for (int j = 0; same && j < modules; ++j)
                for (int i = 0; same && i < modules; ++i)
                    same = isDark(shot, x + i * m + m / 2, top + j * m + m / 2) == isDark(code, i + kQuiet, j + kQuiet);
            if (same)
                return true;
        }
    }
    return false;
}
}  // namespace

// The class view from the main window: its button beside the projector view's, the switch in its
// small window, the addresses and QR code, the indicator's device count, the QR code on Q in the
// projector view. The server listens on 127.0.0.1 only here.
class TstClassViewWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup() { m_session.reset(); }

    void offAtStartAndUnchangedWhileUnused();
    void switchOnShowsAddressQrAndDevices();
    void projectorShowsTheQrCodeOnQ();
    void windowClosedWithTheViewOn_data();
    void windowClosedWithTheViewOn();
    void qrCodeEncodesTheAddress();
    void pageDrawsTheWindowsCurveColours();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

void TstClassViewWindow::offAtStartAndUnchangedWhileUnused()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.classView()->isOn());
    QCOMPARE(w.Indicator->text(), QString("Simulation"));
    QCOMPARE(w.width(), 441);
    QVERIFY(w.ButtonClassView->isVisible());
    QCOMPARE(w.ButtonClassView->accessibleName(), QString("Klassenansicht"));
    QCOMPARE(w.ButtonClassView->height(), w.ButtonProjector->height());
    // Beside the projector view's button in the status line.
    QCOMPARE(w.ButtonClassView->parentWidget(), w.ButtonProjector->parentWidget());
    QVERIFY(qAbs(w.ButtonClassView->x() - w.ButtonProjector->x()) <= w.ButtonProjector->width() + 8);
    QVERIFY(!w.classViewWindow());  // made when first opened
}

void TstClassViewWindow::switchOnShowsAddressQrAndDevices()
{
    TForm1 w(*m_session);
    w.classView()->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.ButtonClassView, Qt::LeftButton);
    ClassViewWindow* win = w.classViewWindow();
    QVERIFY(win && win->isVisible());
    QVERIFY(!win->switchBox()->isChecked());
    QVERIFY(win->qrLabel()->isHidden());

    win->switchBox()->click();
    QVERIFY(w.classView()->isOn());
    QCOMPARE(w.Indicator->text(), QString("Simulation · Klasse: 0"));
    const quint16 port = w.classView()->port();
    QCOMPARE(win->addressList()->count(), 1);
    const QString address = win->addressList()->item(0)->text();
    QCOMPARE(address, QString("http://127.0.0.1:%1/?k=%2").arg(port).arg(QString::fromLatin1(w.classView()->key())));
    QVERIFY(win->stateLabel()->text().contains(QString::number(port)));
    QVERIFY(!win->qrLabel()->pixmap().isNull());
    QVERIFY(win->qrLabel()->isVisible());

    // A device opens the page: the indicator counts it.
    QTcpSocket device;
    device.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QTRY_COMPARE(w.Indicator->text(), QString("Simulation · Klasse: 1"));
    // Everything still fits the status line of the narrow window.
    QVERIFY(QFontMetrics(w.Indicator->font()).horizontalAdvance(w.Indicator->text()) <= w.Indicator->contentsRect().width());
    QCOMPARE(w.width(), 441);

    // Off: the connection ends, nothing listens, the indicator is as before.
    win->switchBox()->click();
    QVERIFY(!w.classView()->isOn());
    QTRY_COMPARE(device.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(w.Indicator->text(), QString("Simulation"));
    QVERIFY(win->qrLabel()->isHidden());
    QTcpSocket late;
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QTRY_COMPARE(late.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(late.error() == QAbstractSocket::ConnectionRefusedError);
}

void TstClassViewWindow::projectorShowsTheQrCodeOnQ()
{
    TForm1 w(*m_session);
    w.classView()->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    w.show();
    w.toggleProjectorView();
    ProjectorView* view = w.projectorView();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTest::keyClick(view, Qt::Key_Q);
    QVERIFY(!view->qrShown());  // off: no address to show
    QVERIFY(w.classView()->switchOn());
    QTest::keyClick(view, Qt::Key_Q);
    QVERIFY(view->qrShown());
    // The view shows the code of the address, module by module (which modules lie at the middle
    // depends on the key: no fixed spot is sure to have both colours).
    const QImage code = ClassViewQrImage(w.classView()->addresses().constFirst(), 1);
    QVERIFY(!code.isNull());
    QVERIFY(showsCode(view->grab().toImage(), code));
    QTest::keyClick(view, Qt::Key_Q);
    QVERIFY(!view->qrShown());
    QVERIFY(!showsCode(view->grab().toImage(), code));
    // Shown, then the view is switched off: the code goes at the next paint.
    QTest::keyClick(view, Qt::Key_Q);
    w.classView()->switchOff();
    view->repaint();
    QVERIFY(!view->qrShown());
    view->close();
}

// The window destroyed (the program closed) while the class view is on and a device is connected:
// nothing reaches the half-destroyed window, the connection ends and nothing listens any more.
void TstClassViewWindow::windowClosedWithTheViewOn_data()
{
    QTest::addColumn<bool>("smallWindowOpen");
    QTest::newRow("switched on from the small window") << true;
    QTest::newRow("switched on at start") << false;
}

void TstClassViewWindow::windowClosedWithTheViewOn()
{
    QFETCH(bool, smallWindowOpen);
    auto* w = new TForm1(*m_session);
    w->classView()->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (smallWindowOpen) {
        w->showClassViewWindow();
        w->classViewWindow()->switchBox()->click();
    } else {
        QVERIFY(w->classView()->switchOn());
    }
    QVERIFY(w->classView()->isOn());
    const quint16 port = w->classView()->port();
    QTcpSocket device;
    device.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QTRY_COMPARE(w->Indicator->text(), QString("Simulation · Klasse: 1"));

    delete w;
    QTRY_COMPARE(device.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket late;
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QTRY_COMPARE(late.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
}

void TstClassViewWindow::qrCodeEncodesTheAddress()
{
    // Every address gives a square code with its quiet zone; a longer text a larger one.
    const QImage small = ClassViewQrImage("http://127.0.0.1:8080/?k=0123456789abcdef0123456789abcdef", 1);
    QVERIFY(!small.isNull());
    QCOMPARE(small.width(), small.height());
    QVERIFY(small.width() >= 21 + 8);
    QCOMPARE(small.pixelColor(1, 1), QColor(Qt::white));  // quiet zone
    QCOMPARE(small.pixelColor(4, 4), QColor(Qt::black));  // the finder pattern's corner
    const QImage large = ClassViewQrImage("http://[2001:db8:1234:5678:9abc:def0:1234:5678]:8089/?k=0123456789abcdef0123456789abcdef", 1);
    QVERIFY(large.width() > small.width());
    QCOMPARE(ClassViewQrImage("x", 3).width() % 3, 0);
}

// The page's key and curves take the colours the window draws the recording in.
void TstClassViewWindow::pageDrawsTheWindowsCurveColours()
{
    TForm1 w(*m_session);
    w.classView()->setListen(QHostAddress(QHostAddress::LocalHost), 0, 0);
    QVERIFY(w.classView()->switchOn());
    const auto off = qScopeGuard([&] { w.classView()->switchOff(); });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentWidget(w.ytPage);  // its chart is made when first shown
    QVERIFY(w.ytPage->ytDiagram);
    YtRecorder* yt = w.ytPage->ytRecorder();
    yt->setChannel(ChAB);
    yt->Click();
    yt->timer()->stop();
    yt->Tick();
    yt->Click();
    const HttpAnswer a = HttpGet(w.classView()->port(), "/werte?k=" + w.classView()->key());
    QCOMPARE(a.status, 200);
    const QJsonArray curves = QJsonDocument::fromJson(a.body).object().value("aufnahme").toObject().value("kurven").toArray();
    QCOMPARE(curves.size(), 2);
    QCOMPARE(curves[0].toObject().value("name").toString(), QString("A-Eingang"));
    QCOMPARE(curves[0].toObject().value("farbe").toString(), RecorderLineColor(RecorderChart::LineColor::Red).name());
    QCOMPARE(curves[1].toObject().value("name").toString(), QString("B-Eingang"));
    QCOMPARE(curves[1].toObject().value("farbe").toString(), RecorderLineColor(RecorderChart::LineColor::Highlight).name());
}

QTEST_MAIN(TstClassViewWindow)
#include "tst_classviewwindow.moc"
