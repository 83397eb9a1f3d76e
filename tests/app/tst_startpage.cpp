// The start page: the scrolling information text, and setting up an Arduino Uno from it against
// the simulated Uno; the connect button with a board that resets whenever its port is opened.
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include "connectionstate.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "lbrovant1.h"
#include "portfailure.h"
#include "session.h"
#include "startpage.h"
#include "virtualuno.h"

namespace {
// Answers every message box that opens with `button` and keeps its text.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->button(button)->click();
            }
        });
        m_timer.start(10);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

void selectPort(TForm1& w, const QString& port)
{
    w.TimerCOM->stop();  // the port scan would replace the list
    w.ioPanel->ListBoxCOM->clear();
    w.ioPanel->ListBoxCOM->addItem(port);
    w.ioPanel->ListBoxCOM->setCurrentRow(0);
}
}  // namespace

class TstStartPage : public QObject {
    Q_OBJECT
private slots:
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup() { m_session.reset(); }
    void pageAtStart();
    void builtWhenFirstShownEqualsBuiltBefore();
    void scrollerClicks();
    void scrollerWraps();
    void hex2PasWritesTheSourceNextToTheFile();
    void uploadCancelled();
    void uploadToAPortThatCannotBeOpened();
    void uploadFromTheStartPage();
    void connectButtonWithABoardThatResetsOnOpen();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

void TstStartPage::pageAtStart()
{
    TForm1 w(*m_session);
    StartPage* p = w.startPage;
    w.PageControl1->setCurrentIndex(0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (QWidget* shown : std::initializer_list<QWidget*>{p->Label3, p->Label11, p->Button3, p->LabelVersion, p->Label10})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    for (QWidget* hidden : std::initializer_list<QWidget*>{p->Label12, p->PanelScroll, p->dmemo, p->Hex2Pas})
        QVERIFY(!hidden->isVisible());
    QCOMPARE(p->Button3->text(), QString("&Arduino Uno R3 einmalig einrichten"));
    QCOMPARE(p->dmemo->toPlainText(), QString("Debugger Hex-Loader"));
    // Both links point into the home page's domain, which the caption shows.
    QVERIFY(p->Label10->toolTip().startsWith("Zur Startseite von "));
    const QString domain = p->Label10->toolTip().mid(QString("Zur Startseite von ").size());
    QVERIFY(p->Label10->text().endsWith(domain));
    QCOMPARE(p->Label12->toolTip(), "Zur entsprechenden Internet-Seite auf " + domain);

    // The information text: 20 empty lines, the two sketches (both identify themselves with 2)
    // between rules of 70 hyphens.
    const QStringList lines = p->LabelScroll->text().split('\n');
    QCOMPARE(lines.mid(0, 20), QStringList(20, QString()));
    QVERIFY(!lines.at(20).isEmpty());
    QCOMPARE(lines.count(QString(70, '-')), 3);
    QCOMPARE(lines.last(), QString(70, '-'));
    QCOMPARE(lines.filter("write(2)").size(), 2);
}

void TstStartPage::builtWhenFirstShownEqualsBuiltBefore()
{
    // Built before the window shows, as when the start page is the first one seen...
    TForm1 early(*m_session);
    early.startPage->ensureBuilt();
    early.PageControl1->setCurrentIndex(0);
    early.show();
    QVERIFY(QTest::qWaitForWindowExposed(&early));
    // ...and built by its first showing, after the window opened on the I/O tab.
    TForm1 late(*m_session);
    late.show();
    QVERIFY(QTest::qWaitForWindowExposed(&late));
    QVERIFY(!late.startPage->Button3);  // not made at start
    late.PageControl1->setCurrentIndex(0);
    QVERIFY(late.startPage->Button3);

    QCOMPARE(late.startPage->size(), early.startPage->size());
    // The page's controls; the grab below shows what lies inside them.
    const QList<QWidget*> a = early.startPage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QWidget*> b = late.startPage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i) {
        QCOMPARE(b.at(i)->metaObject()->className(), a.at(i)->metaObject()->className());
        QCOMPARE(b.at(i)->isVisible(), a.at(i)->isVisible());
        QCOMPARE(b.at(i)->geometry(), a.at(i)->geometry());
    }
    QCOMPARE(late.startPage->LabelVersion->text(), early.startPage->LabelVersion->text());
    QCOMPARE(late.startPage->grab().toImage(), early.startPage->grab().toImage());
}

void TstStartPage::scrollerClicks()
{
    TForm1 w(*m_session);
    StartPage* p = w.startPage;
    w.PageControl1->setCurrentIndex(0);
    p->PanelScroll->show();  // hidden in normal use; shown here to click the text
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int top = p->LabelScroll->y();

    QTest::mouseClick(p->LabelScroll, Qt::LeftButton);
    QVERIFY(w.TimerScroll->isActive());
    QCOMPARE(w.TimerScroll->interval(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(p->LabelScroll->y() <= top - 2, 2000);  // one pixel per tick, upward

    QTest::mouseClick(p->LabelScroll, Qt::LeftButton);
    QVERIFY(!w.TimerScroll->isActive());
    const int stoppedAt = p->LabelScroll->y();
    QTest::qWait(250);
    QCOMPARE(p->LabelScroll->y(), stoppedAt);  // paused where it was
}

void TstStartPage::scrollerWraps()
{
    TForm1 w(*m_session);
    StartPage* p = w.startPage;
    p->ensureBuilt();
    QLabel* text = p->LabelScroll;
    text->move(text->x(), 1 - text->height());  // bottom edge one pixel below the panel's top
    p->TimerScrollTimer();
    QCOMPARE(text->y() + text->height(), 0);
    p->TimerScrollTimer();
    QCOMPARE(text->y(), w.ioPanel->Panel1->height());  // re-enters from below
    QCOMPARE(text->y(), 137);
    p->TimerScrollTimer();
    QCOMPARE(text->y(), 136);
}

void TstStartPage::hex2PasWritesTheSourceNextToTheFile()
{
    QTemporaryDir dir;
    const QString hex = dir.filePath("blink.hex");
    QFile f(hex);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(":0400000001020304F2\r\n:00000001FF\r\n");
    f.close();

    TForm1 w(*m_session);
    QFileDialog* dialog = w.startPage->OpenDialogHEX();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(dialog->windowTitle(), QString("Binär-Datei hochladen"));
    QCOMPARE(dialog->nameFilters(), QStringList{"Arduino HEX-Dateien (*.hex)"});
    QCOMPARE(dialog->defaultSuffix(), QString("hex"));
    dialog->setDirectory(dir.path());
    QTimer::singleShot(0, dialog, [dialog, hex] {
        dialog->selectFile(hex);
        QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's open button does
    });
    w.startPage->Hex2PasClick();
    QFile out(hex + ".pas");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("Const lines: Array[0..1] of String = (\r\n"
                                       "':0400000001020304F2',\r\n"
                                       "':00000001FF');\r\n"));
}

void TstStartPage::uploadCancelled()
{
    TForm1 w(*m_session);
    selectPort(w, "/dev/brovant-no-such-port");
    w.PageControl1->setCurrentIndex(0);
    const QString status = w.StatusText();
    BoxAnswerer cancel(QMessageBox::Cancel);
    w.startPage->Button3->click();
    QCOMPARE(cancel.texts.size(), 1);
    QCOMPARE(w.StatusText(), status);
    QCOMPARE(w.startPage->dmemo->toPlainText(), QString("Debugger Hex-Loader"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
}

void TstStartPage::uploadToAPortThatCannotBeOpened()
{
    TForm1 w(*m_session);
    const QString port = "/dev/brovant-no-such-port";
    selectPort(w, port);
    w.PageControl1->setCurrentIndex(0);
    m_session->connectionState().connectFinished("Arduino", "/dev/brovant-device");  // said connected before
    BoxAnswerer ok(QMessageBox::Ok);
    w.startPage->Button3->click();
    // The question, then why the port could not be opened.
    QCOMPARE(ok.texts.size(), 2);
    QCOMPARE(ok.texts.at(1), LastPortOpenFailureReason(port));
    QVERIFY(ok.texts.at(1).contains(port));
    QCOMPARE(w.StatusText(), QString("Schnittstellen-Fehler!"));
    QCOMPARE(w.startPage->dmemo->toPlainText(), QString());  // cleared, nothing logged
    // Opening the port for the upload ended any connection: the values are simulated now.
    QCOMPARE(m_session->connectionState().mode(), ConnectionState::Mode::Simulation);
    QCOMPARE(w.PageControl1->currentIndex(), 0);
}

void TstStartPage::uploadFromTheStartPage()
{
    // An Uno with nothing but its bootloader, reset whenever the port is opened.
    VirtualUnoProcess uno({QStringLiteral("--bootloader"), QStringLiteral("--reset-on-open")});
    QVERIFY2(uno.isRunning(), qPrintable(uno.error()));
    TForm1 w(*m_session);
    selectPort(w, uno.port());
    w.PageControl1->setCurrentIndex(0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    BoxAnswerer ok(QMessageBox::Ok);
    QTest::mouseClick(w.startPage->Button3, Qt::LeftButton);
    QCOMPARE(ok.texts, QStringList{"Fertigen Sketch 'Arduino als Talvex' hochladen, um Messungen mit Brovant "
                                   "durchführen zu können. \n\nAn der gewählten Schnittstelle "
                                   + uno.port() + " muss ein\nArduino UNO R3 angeschlossen sein.\n\n\n"
                                   "Das Hochladen erfolgt auf eigenes Risiko!"});
    QCOMPARE(w.startPage->dmemo->toPlainText().split('\n'),
             (QStringList{"Schnittstelle geöffnet.", "Arduino Reset", "Reset OK, Synchronisation...",
                          "Sychronisiert.", "Arduino Uno R3 erkannt", "Initialisierung  erfolgt",
                          "Programmier-Modus eingeschaltet.", "Übertragung...",
                          "Übertragung beendet. Arduino als Interface bereit."}));
    // Connected and identified, on the I/O tab.
    QCOMPARE(w.StatusText(), " Hardware an " + uno.port() + " verhält sich wie ein Arduino mit Talvex-Script");
    QVERIFY(m_session->link().IsConnected());
    QVERIFY(w.ioPanel->CheckBoxNeedle->isChecked());
    QCOMPARE(w.PageControl1->currentIndex(), 1);
}

void TstStartPage::connectButtonWithABoardThatResetsOnOpen()
{
    VirtualUnoProcess uno({QStringLiteral("--firmware"), QStringLiteral(BROVANT_FIRMWARE_HEX),
                           QStringLiteral("--bootloader"), QStringLiteral("--reset-on-open")});
    QVERIFY2(uno.isRunning(), qPrintable(uno.error()));
    TForm1 w(*m_session);
    selectPort(w, uno.port());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.ioPanel->Button1, Qt::LeftButton);
    QCOMPARE(w.StatusText(), " Hardware an " + uno.port() + " verhält sich wie ein Arduino mit Talvex-Script");
    QVERIFY(m_session->link().IsConnected());
    QVERIFY(w.ioPanel->CheckBoxNeedle->isChecked());
}

QTEST_MAIN(TstStartPage)
#include "tst_startpage.moc"
