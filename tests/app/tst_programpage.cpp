/*
 * Tests the program tab of the main window: composing lines from the statement pages, editing and
 * deleting in the program list, stepping a run, and loading, saving, dropping and opening programs
 * by dialog, drop and command line. Most tests drive a ProgramPage on its own through PageFixture,
 * whose Frame of callbacks records status texts, titles, errors and recorder presses in plain
 * lists; the others build a whole TForm1 on the fresh Session that init makes per test. Runs are
 * mostly stepped by calling TimerRunTimer directly, so the test and not the clock sets each step.
 * main writes a shared QtProject.conf naming /proc into a temporary XDG_CONFIG_HOME before
 * QApplication exists, so every dialog test meets that left-behind folder.
 */
#include <QAbstractFileIconProvider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <QtTest>
#include "filedialogs.h"
#include "filesizelimit.h"
#include "interfacelink.h"
#include "lbrovant1.h"
#include "programfile.h"
#include "programpage.h"
#include "runsview.h"
#include "session.h"
#include "startpage.h"
#include "xypage.h"
#include "ytpage.h"

using Lines = QList<QByteArray>;

namespace {
// The header a saved program starts with, every line ended by CRLF; tests compare saved bytes with
// kHeader plus the program lines, so a change to any key or its order shows up there.
const QByteArray kHeader = "[DoIt]\r\nDatei=\r\nDatum=\r\nKlasse=\r\nInfo=\r\nDelay=0\r\nVersion=1.10\r\n"
                           "Autor=Vedrak\r\nLine=10\r\n";
// The program SetInitialProgram puts on the page: the frame lines PROGRAMM and ENDE. around one
// statement, which carries a single leading space as every top-level statement does.
const Lines kInitial{"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};

// The page on its own, with a window that records what the page asks of it.
struct PageFixture {
    // The fixture's own Session, not the test's m_session, so two fixtures in one test (as in the
    // composer comparisons) do not share a link.
    Session session;
    // Passed to the page in place of the window's TimerRun, with the same 200 ms the window's
    // TimerRun starts with; the page starts, stops and re-times it, and the tests mostly take
    // steps by calling TimerRunTimer themselves.
    QTimer timerRun;
    // Each Frame callback appends its argument here in call order, so a test reads the last
    // status, the last title, or checks that no title or error came at all.
    QStringList statuses, titles, errors;
    int programTabShown = 0;
    // Every recorder button the page asked the window to press, in order; a Schreibe line naming a
    // recorder adds its entry.
    QList<ProgramHost::Recorder> recorderPresses;
    // Created in the constructor body once the Frame is filled and deleted by the destructor; the
    // page holds callbacks that capture this fixture.
    ProgramPage* page;

    // With composerWhenShown the statement pages are built only when first shown; two fixtures,
    // one each way, are compared by the tests below.
    explicit PageFixture(bool composerWhenShown = false)
    {
        timerRun.setInterval(200);
        // The Frame is the page's only way to reach a window: each callback here records into this
        // fixture instead.
        ProgramPage::Frame f;
        f.timerRun = &timerRun;
        f.setStatus = [this](const QString& t) { statuses.append(t); };
        f.setTitle = [this](const QString& t) { titles.append(t); };
        f.showProgramTab = [this] { ++programTabShown; };
        f.pressRecorderButton = [this](ProgramHost::Recorder r) { recorderPresses.append(r); };
        f.showError = [this](const QString& t) { errors.append(t); };
        f.composerWhenShown = composerWhenShown;
        // Filled lists first, then the initial program, which leaves row 1 current and selected as
        // startState expects.
        page = new ProgramPage(session, f);
        page->SetUpComposerLists();
        page->SetInitialProgram();
    }
    // Runs before the members are destroyed, so the page goes while the lists its callbacks write
    // to still exist.
    ~PageFixture() { delete page; }

    // The rows as displayed, which can differ from ListBox1real.lines: a stored " \t" shows as
    // five spaces (see composeShowsTabsAsSpaces).
    QStringList visible() const
    {
        QStringList out;
        for (int i = 0; i < page->ListBox1p->count(); ++i)
            out.append(page->ListBox1p->item(i)->text());
        return out;
    }
    // Row numbers in ascending order; an empty list means nothing is marked.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < page->ListBox1p->count(); ++i) {
            if (page->ListBox1p->item(i)->isSelected())
                rows.append(i);
        }
        return rows;
    }
    // Searches the whole page by object name; on a page built when shown it returns null until
    // that statement page has been switched to.
    QComboBox* list(const char* name) const { return page->findChild<QComboBox*>(QLatin1String(name)); }
};

// What a composer page shows and holds, control by control: texts, lists with their items and
// current values, condition pages. Switching to the page builds it when it is built on demand.
QStringList composerPageState(ProgramPage* page, int index)
{
    // Switching first builds a page that is built on demand, and puts both fixtures through the
    // same switch before their controls are read.
    page->PageControl2->setCurrentIndex(index);
    QStringList out{page->PageControl2->tabText(index)};
    // findChildren walks in creation order, so comparing two of these lists also checks that the
    // late-built page makes its controls in the same order.
    for (QWidget* w : page->PageControl2->widget(index)->findChildren<QWidget*>()) {
        // Class and object name alone for any other widget kind; only combo boxes, labels, buttons
        // and tab widgets add their state.
        QString line = QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            line += QString(" editable=%1 [%2] current=%3 text=%4")
                        .arg(box->isEditable()).arg(items.join('|')).arg(box->currentIndex()).arg(box->currentText());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // A disabled label is marked so that a page built late with a label left enabled
            // differs from one built at once.
            line += " " + label->text() + (label->isEnabled() ? "" : " (grey)");
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            line += " " + button->text();
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                line += " " + tabs->tabText(i);
            line += QString(" current=%1").arg(tabs->currentIndex());
        }
        out << line;
    }
    return out;
}

// Returns an empty path when the file cannot be opened or not every byte is written; callers that
// need the file fail on the later comparison.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

// An unreadable file gives an empty array, which then differs from any expected content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Each test gets a fresh Session for any TForm1 it builds; PageFixture makes its own Session in
// addition.
class TstProgramPage : public QObject {
    Q_OBJECT
private slots:
    // One temporary folder for the whole run, so each test writes files under names of its own.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup() { m_session.reset(); }
    void startState();
    void composerListsAtStart_data();
    void composerListsAtStart();
    void composerBuiltWhenShownMatchesBuiltAtOnce();
    void composerBuiltWhenShownTakesALine();
    void composeShowsTabsAsSpaces();
    void enterInAComposerList_data();
    void enterInAComposerList();
    void typedTermStaysAsTyped_data();
    void typedTermStaysAsTyped();
    void doubleClickFillsComposer();
    void deleteKeyRemovesSelectedRun();
    void runMarksLinesAndWrites();
    void programReplacedWhileRunning();
    void initialProgramSavedByteForByte();
    void loadKeepsProgramOnRefusal_data();
    void loadKeepsProgramOnRefusal();
    void foreignBytesSurviveLoadAndSave();
    void failedSaveKeepsOldFileAndSaysWhy();
    void newProgram();
    void dropLoadsFirstFile();
    void f5StartsOrStopsOncePerPress();
    void ctrlNClearsFromTheIoTab();
    void menuEntryVisibility();
    void commandLine_data();
    void commandLine();
    void composeRunSaveClearOpen();
    void schreibePressesRecorderButtons();
    void dialogsIgnoreTheSharedLastFolder();
    void fileDialogs();
    void dialogListsInTheProgramLocale();
    void runsDialogsAreTheProgramsOwn();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

void TstProgramPage::startState()
{
    PageFixture f;
    QCOMPARE(f.page->ListBox1real.lines, kInitial);
    QCOMPARE(f.visible(), (QStringList{"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."}));
    // Row 1 is the Schreibe line between the frame lines.
    QCOMPARE(f.selectedRows(), QList<int>{1});
    QCOMPARE(f.page->ListBox1p->currentRow(), 1);
    QCOMPARE(f.page->PageControl2->count(), 12);
    QCOMPARE(f.page->PageControl2->currentIndex(), int(PageRun));
    QCOMPARE(f.page->PageControl3->count(), 8);
    QCOMPARE(f.page->PageControl4->count(), 7);
    QCOMPARE(f.page->PageControl3->currentIndex(), 0);
    QCOMPARE(f.page->PageControl4->currentIndex(), 0);
    QCOMPARE(f.page->ButtonRUN->text(), QString("&Start"));
    QVERIFY(f.page->CheckBox2p->isChecked());
    QVERIFY(!f.page->CheckBoxMenu->isChecked());
    QCOMPARE(f.page->Slider1->value(), 5);
    QCOMPARE(f.page->ListBox1p->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The slider sets the step interval from the delay table.
    f.page->Slider1->setValue(0);
    // Slider position 0 gives a 1 ms step and position 7 gives 1000 ms, both read from the page's
    // delay table.
    QCOMPARE(f.timerRun.interval(), 1);
    f.page->Slider1->setValue(7);
    QCOMPARE(f.timerRun.interval(), 1000);
}

void TstProgramPage::composerListsAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("items");
    // Each row names a composer list and its start state: whether it can be typed into, its
    // current text, and how many items it holds.
    QTest::newRow("CC0001") << "CC0001" << false << "0" << 9;
    QTest::newRow("CC0002") << "CC0002" << false << "O" << 6;
    QTest::newRow("CC0101") << "CC0101" << true << "OIOI" << 6;
    QTest::newRow("CC0301") << "CC0301" << false << "=" << 11;
    QTest::newRow("ComboBox2p") << "ComboBox2p" << true << "1" << 4;
    QTest::newRow("ComboBox1p") << "ComboBox1p" << true << "2.0" << 5;
    QTest::newRow("ComboBox3") << "ComboBox3" << true << "Zahl" << 5;
    QTest::newRow("ComboBox5") << "ComboBox5" << true << "255" << 4;
    QTest::newRow("ComboBox6") << "ComboBox6" << true << "128" << 4;
    QTest::newRow("ComboBox7") << "ComboBox7" << true << "255" << 6;
    QTest::newRow("ComboBox14") << "ComboBox14" << true << "128" << 6;
    QTest::newRow("CF0702") << "CF0702" << false << "O" << 2;
    QTest::newRow("CF1002") << "CF1002" << true << "3" << 3;
    QTest::newRow("ComboBox28") << "ComboBox28" << true << "2" << 3;
    QTest::newRow("ComboBox25") << "ComboBox25" << true << "10" << 7;
}

void TstProgramPage::composerListsAtStart()
{
    QFETCH(QString, name);
    QFETCH(bool, editable);
    QFETCH(QString, text);
    QFETCH(int, items);
    PageFixture f;
    // With the default fixture every statement page is built at once, so every list named in the
    // data exists before any page is shown.
    QComboBox* box = f.page->findChild<QComboBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->isEditable(), editable);
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->count(), items);
}

void TstProgramPage::composerBuiltWhenShownMatchesBuiltAtOnce()
{
    // atOnce builds all statement pages immediately; whenShown(true) builds each only when it
    // first comes to the front.
    PageFixture atOnce, whenShown(true);
    // Before any statement page is shown: the same page, laid out alike.
    QCOMPARE(whenShown.page->PageControl2->currentIndex(), int(PageRun));
    // Compared with nullptr: the loop page's condition tabs do not exist until that page is shown.
    QCOMPARE(whenShown.page->PageControl3, nullptr);  // the loop page is not built yet
    for (PageFixture* f : {&atOnce, &whenShown}) {
        // Both at the same size, so the geometries below can only differ through how the pages
        // were built.
        f->page->resize(429, 426);
        f->page->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->page));
    }
    // Program list, statement tabs and minimum size must be alike before any late page is built,
    // else the window would shift when a page is first shown.
    QCOMPARE(whenShown.page->ListBox1p->geometry(), atOnce.page->ListBox1p->geometry());
    QCOMPARE(whenShown.page->PageControl2->geometry(), atOnce.page->PageControl2->geometry());
    QCOMPARE(whenShown.page->minimumSizeHint(), atOnce.page->minimumSizeHint());
    // Every page, shown for the first time, has the controls and start values of a page built at once.
    for (int i = 0; i < ComposerPageCount; ++i) {
        // Reading atOnce first switches its page too; the same switch on whenShown builds that
        // page before it is read.
        const QStringList expected = composerPageState(atOnce.page, i);
        QCOMPARE(composerPageState(whenShown.page, i), expected);
        // okButtons holds one entry per statement page; a page built late must fill its slot and
        // show the button.
        QVERIFY(whenShown.page->okButtons.at(i));
        QVERIFY(whenShown.page->okButtons.at(i)->isVisible());
    }
    // Checked again after every page has been built late: building must not change the tab
    // widget's size.
    QCOMPARE(whenShown.page->PageControl2->geometry(), atOnce.page->PageControl2->geometry());
    // Composing from a page built late.
    whenShown.page->NewProgram();
    // Condition page 7 with its list's start text 10 gives the Bis Durchläufe = 10 line; the loop
    // always goes in as a Wiederhole/Bis pair.
    whenShown.page->PageControl2->setCurrentIndex(PageLoop);
    whenShown.page->PageControl3->setCurrentIndex(7);
    whenShown.page->okButtons.at(PageLoop)->click();
    QCOMPARE(whenShown.page->ListBox1real.lines, (Lines{"PROGRAMM", " Wiederhole", " Bis Durchläufe = 10", "ENDE."}));
}

void TstProgramPage::composerBuiltWhenShownTakesALine()
{
    // A double click on a program line fills a page that was never shown, as it fills one built at once.
    PageFixture atOnce, whenShown(true);
    for (PageFixture* f : {&atOnce, &whenShown}) {
        // A tab after the leading space is indentation; parsing the line for the composer must
        // look past it.
        f->page->ListBox1real.lines = {"PROGRAMM", " \tAusgang 5 = T", "ENDE."};
        f->page->RefreshProgramView();
        f->page->ListBox1p->setCurrentRow(1);
        // Parsing fills the output page's two lists, 5 and T, whether that page existed before the
        // double click or not.
        f->page->ListBox1pDblClick();
        QCOMPARE(f->page->PageControl2->currentIndex(), int(PageAusgang));
        QCOMPARE(f->list("CC0001")->currentText(), QString("5"));
        QCOMPARE(f->list("CC0002")->currentText(), QString("T"));
    }
    // Enter on the filled page composes the line from the page built late too.
    whenShown.page->ListBox1p->setCurrentRow(2);
    // With ENDE. at row 2 current, the new line goes above it at top level, so the stored line
    // carries a single space and not the tab of the parsed line.
    whenShown.page->Button1pClick();
    QCOMPARE(whenShown.page->ListBox1real.lines.at(2), QByteArray(" Ausgang 5 = T"));
}

void TstProgramPage::composeShowsTabsAsSpaces()
{
    PageFixture f;
    f.page->NewProgram();
    f.page->PageControl2->setCurrentIndex(PageLoop);
    f.page->PageControl3->setCurrentIndex(7);
    // Index 1 of the comparison list, the > sign.
    f.list("CF1101")->setCurrentIndex(1);  // ">"
    // The loop goes in as two lines and leaves the Bis line current, so the next statement lands
    // inside the loop.
    f.page->okButtons.at(PageLoop)->click();
    f.page->PageControl2->setCurrentIndex(PageSchreibe);
    // Inserted above the current Bis line, inside the loop, and therefore stored with one tab
    // after the leading space.
    f.page->okButtons.at(PageSchreibe)->click();
    QCOMPARE(f.page->ListBox1real.lines, (Lines{"PROGRAMM", " Wiederhole", " \tSchreibe Zahl", " Bis Durchläufe > 10", "ENDE."}));
    // The display replaces the stored tab by four spaces; the stored line keeps its tab.
    QCOMPARE(f.visible(), (QStringList{"PROGRAMM", " Wiederhole", "     Schreibe Zahl", " Bis Durchläufe > 10", "ENDE."}));
    // The Bis line stays current and is the only one selected after the insertion above it.
    QCOMPARE(f.page->ListBox1p->currentRow(), 3);
    QCOMPARE(f.selectedRows(), QList<int>{3});
    // An invalid term inserts nothing and leaves the insertion point.
    f.page->PageControl2->setCurrentIndex(PageAusgaenge);
    // 300 is a term this list refuses, so OK must leave both the lines and the current row alone.
    f.list("CC0101")->setEditText("300");
    f.page->okButtons.at(PageAusgaenge)->click();
    QCOMPARE(f.page->ListBox1real.lines.size(), 5);
    QCOMPARE(f.page->ListBox1p->currentRow(), 3);
    // So does the RUN page's OK.
    f.page->PageControl2->setCurrentIndex(PageRun);
    // The RUN page has an OK button too, but it composes no line.
    f.page->okButtons.at(PageRun)->click();
    QCOMPARE(f.page->ListBox1real.lines.size(), 5);
    QCOMPARE(f.page->ListBox1p->currentRow(), 3);
}

// The page in a shown, active window, with `box` focused as a click or Tab leaves it: keys then go
// where a keyboard sends them, to the focus widget.
static bool focusList(ProgramPage* page, QComboBox* box)
{
    // The window must be active before keys are sent, else they reach no widget; false lets the
    // test fail here rather than type into the wrong place.
    page->show();
    if (!QTest::qWaitForWindowActive(page))
        return false;
    // setFocus may be delivered later, so focus is polled up to the default wait instead of
    // assumed.
    box->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([box] { return QApplication::focusWidget() == box; });
}

void TstProgramPage::enterInAComposerList_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("conditionPage");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<int>("key");
    QTest::addColumn<Lines>("inserted");
    // conditionPage -1 means the statement page has no condition tabs to pick; both Enter and
    // Return keys appear among the rows.
    QTest::newRow("pick list") << int(PageAusgang) << -1 << "CC0002" << false << int(Qt::Key_Enter)
                               << Lines{" Ausgang 0 = O"};
    QTest::newRow("Zahl term, cursor at the end") << int(PageZahl) << -1 << "ComboBox2p" << false
                                                  << int(Qt::Key_Return) << Lines{" Zahl = 1"};
    QTest::newRow("Zahl term selected") << int(PageZahl) << -1 << "ComboBox2p" << true << int(Qt::Key_Return)
                                        << Lines{" Zahl = 1"};
    QTest::newRow("Ausgänge term selected") << int(PageAusgaenge) << -1 << "CC0101" << true << int(Qt::Key_Enter)
                                            << Lines{" Ausgänge = OIOI"};
    QTest::newRow("Warte, cursor at the end") << int(PageWarte) << -1 << "ComboBox1p" << false << int(Qt::Key_Return)
                                              << Lines{" Warte 2.0 Sekunden"};
    QTest::newRow("Schreibe selected") << int(PageSchreibe) << -1 << "ComboBox3" << true << int(Qt::Key_Return)
                                       << Lines{" Schreibe Zahl"};
    // The loop row inserts its Wiederhole/Bis pair and the branch row its three-line
    // Wenn/Sonst/EndeWenn frame, so inserted may hold more than one line.
    QTest::newRow("Durchläufe selected") << int(PageLoop) << 7 << "ComboBox25" << true << int(Qt::Key_Return)
                                         << Lines{" Wiederhole", " Bis Durchläufe = 10"};
    QTest::newRow("Wenn Zahl term selected") << int(PageBranch) << 1 << "ComboBox6" << true << int(Qt::Key_Return)
                                             << Lines{" Wenn Zahl = 128 Dann", " Sonst", " EndeWenn"};
}

// Enter in any composer list acts like "&OK" and keeps the list's text as it stands.
void TstProgramPage::enterInAComposerList()
{
    QFETCH(int, page);
    QFETCH(int, conditionPage);
    QFETCH(QString, list);
    QFETCH(bool, selectAll);
    QFETCH(int, key);
    QFETCH(Lines, inserted);
    PageFixture f;
    f.page->NewProgram();
    f.page->PageControl2->setCurrentIndex(page);
    if (conditionPage >= 0)
        (page == PageLoop ? f.page->PageControl3 : f.page->PageControl4)->setCurrentIndex(conditionPage);
    // list() takes a C string, so the name is converted first.
    QComboBox* box = f.list(list.toLatin1().constData());
    const QString before = box->currentText();
    const int items = box->count();
    QVERIFY(focusList(f.page, box));
    if (selectAll) {
        // Only editable lists are given selectAll in the data; Ctrl+A selects their whole text,
        // and the check proves the key reached the line edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(box->lineEdit()->hasSelectedText());
    } else if (box->lineEdit()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    }
    // Sent to whatever has focus, which for an editable list is its inner line edit, as a real key
    // press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The new program holds only PROGRAMM and ENDE., so the inserted lines sit exactly between
    // them.
    QCOMPARE(f.page->ListBox1real.lines, Lines{"PROGRAMM"} + inserted + Lines{"ENDE."});
    // Enter must neither change the list's text nor add the typed text as an item, as a plain
    // editable combo box would.
    QCOMPARE(box->currentText(), before);
    QCOMPARE(box->count(), items);  // Enter adds nothing to the list
}

void TstProgramPage::typedTermStaysAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    // Each row is typed after selecting all: a prefix of an item, items in small letters, and a
    // pattern.
    QTest::newRow("start of an item") << "O";
    QTest::newRow("an item in small letters") << "oioi";
    QTest::newRow("another item in small letters") << "zahl";
    QTest::newRow("a pattern") << "IO";
}

// What the student types into the Ausgänge list is the line's term, letter for letter.
void TstProgramPage::typedTermStaysAsTyped()
{
    QFETCH(QString, typed);
    PageFixture f;
    f.page->NewProgram();
    f.page->PageControl2->setCurrentIndex(PageAusgaenge);
    QComboBox* box = f.list("CC0101");
    QVERIFY(focusList(f.page, box));
    // Ctrl+A then typing replaces the whole text; the check below proves the list neither
    // completed O to a matching item nor raised oioi to an item's capitals.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QCOMPARE(box->currentText(), typed);
    QTest::mouseClick(f.page->okButtons.at(PageAusgaenge), Qt::LeftButton);
    // Program lines are bytes, so the typed text goes in as UTF-8, as does the ä of Ausgänge.
    QCOMPARE(f.page->ListBox1real.lines, (Lines{"PROGRAMM", " Ausgänge = " + typed.toUtf8(), "ENDE."}));
    // And with Enter in place of the button.
    QVERIFY(focusList(f.page, box));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The second line lands right after the first, at index 2, with the same letters.
    QCOMPARE(f.page->ListBox1real.lines.at(2), " Ausgänge = " + typed.toUtf8());
}

void TstProgramPage::doubleClickFillsComposer()
{
    PageFixture f;
    // A plain line, an indented line, a term line and a block keyword, one per row from 1 to 4.
    f.page->ListBox1real.lines = {"PROGRAMM", " Warte 2.5 Sekunden", " \tAusgang 5 = T", " Zahl + A-Eingang", " Wiederhole",
                                  "ENDE."};
    f.page->RefreshProgramView();
    f.page->ListBox1p->setCurrentRow(1);
    f.page->ListBox1pDblClick();
    QCOMPARE(f.page->PageControl2->currentIndex(), int(PageWarte));
    QCOMPARE(f.list("ComboBox1p")->currentText(), QString("2.5"));
    f.page->ListBox1p->setCurrentRow(2);
    f.page->ListBox1pDblClick();
    QCOMPARE(f.page->PageControl2->currentIndex(), int(PageAusgang));
    QCOMPARE(f.list("CC0001")->currentText(), QString("5"));
    QCOMPARE(f.list("CC0002")->currentText(), QString("T"));
    f.page->ListBox1p->setCurrentRow(3);
    f.page->ListBox1pDblClick();
    QCOMPARE(f.page->PageControl2->currentIndex(), int(PageZahl));
    QCOMPARE(f.list("CC0301")->currentText(), QString("+"));
    // The term is shown in capitals, A-EINGANG, although the program line had A-Eingang.
    QCOMPARE(f.list("ComboBox2p")->currentText(), QString("A-EINGANG"));
    f.page->ListBox1p->setCurrentRow(4);
    // Wiederhole has no statement page, so the composer keeps showing the previous one, the Zahl
    // page.
    f.page->ListBox1pDblClick();  // a block keyword matches no page
    QCOMPARE(f.page->PageControl2->currentIndex(), int(PageZahl));
    // Composing from the filled page gives the line back.
    f.page->ListBox1p->setCurrentRow(5);
    f.page->Button1pClick();
    QCOMPARE(f.page->ListBox1real.lines.at(5), QByteArray(" Zahl + A-EINGANG"));
}

void TstProgramPage::deleteKeyRemovesSelectedRun()
{
    PageFixture f;
    const Lines program{"PROGRAMM", " Zahl + 1", " Zahl + 2", " Zahl + 3", " Zahl + 4", " Zahl + 5", "ENDE."};
    // Rows 2, 3 and 4 are selected both times; only the current row differs.
    for (int current : {2, 4}) {
        f.page->ListBox1real.lines = program;
        f.page->RefreshProgramView();
        f.page->ListBox1p->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
        for (int r : {2, 3, 4})
            f.page->ListBox1p->item(r)->setSelected(true);
        QTest::keyClick(f.page->ListBox1p, Qt::Key_Delete);
        Lines expected = program;
        // The run removed starts at the current row and goes down: from row 2 all three selected
        // lines go, from row 4 only row 4, though rows 2 and 3 are selected too.
        if (current == 2)
            expected.remove(2, 3);
        else
            expected.remove(4, 1);
        QCOMPARE(f.page->ListBox1real.lines, expected);
        QCOMPARE(f.page->ListBox1p->count(), expected.size());
        // After the delete the same row number is current and selected, now holding the line that
        // followed the run.
        QCOMPARE(f.page->ListBox1p->currentRow(), current);
        QVERIFY(f.page->ListBox1p->item(current)->isSelected());
    }
    // Neither the first nor the last line goes.
    f.page->ListBox1p->setCurrentRow(f.page->ListBox1p->count() - 1, QItemSelectionModel::ClearAndSelect);
    f.page->MenuItem1Click();
    f.page->ListBox1p->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    f.page->MenuItem1Click();
    QCOMPARE(f.page->ListBox1real.lines.first(), QByteArray("PROGRAMM"));
    QCOMPARE(f.page->ListBox1real.lines.last(), QByteArray("ENDE."));
    QCOMPARE(f.page->ListBox1real.lines.size(), 6);
}

void TstProgramPage::runMarksLinesAndWrites()
{
    PageFixture f;
    // The click starts a run: the button turns into Stop, the step timer runs, and the status says
    // so.
    f.page->ButtonRUN->click();
    QCOMPARE(f.page->ButtonRUN->text(), QString("&Stop"));
    QVERIFY(f.timerRun.isActive());
    QCOMPARE(f.statuses.last(), QString(" Programm gestartet"));
    // Before any step the first line, PROGRAMM, is marked.
    QCOMPARE(f.selectedRows(), QList<int>{0});
    for (int step = 0; step < 3; ++step) {
        // Three lines take three steps; after each exactly the line just run is marked, and the
        // third step, on ENDE., ends the run.
        f.page->TimerRunTimer();
        QCOMPARE(f.selectedRows(), QList<int>{step});  // exactly the executing line
    }
    QCOMPARE(f.page->ButtonRUN->text(), QString("&Start"));
    QVERIFY(!f.timerRun.isActive());
    QCOMPARE(f.statuses.last(), QString(" Programm beendet"));
    const QString out = f.page->Memo1p->toPlainText();
    // The Schreibe output is in capitals, the A-Eingang term is replaced by a number, and a space
    // ends the written line.
    QVERIFY2(QRegularExpression("^HALLO WELT, ANALOG A = \\d+ $").match(out).hasMatch(), qPrintable(out));
    // The whole output also goes to the status list, behind the >Programm: prefix.
    QVERIFY(f.statuses.contains(">Programm: " + out));

    // Without "Markiert" the selection is left alone; a Schreibe line presses a recorder's button.
    f.page->CheckBox2p->setChecked(false);
    // The escaped bytes are the U+FEFF in front of the recorder's name; the line must still press
    // the TY recorder's button.
    f.page->ListBox1real.lines = {"PROGRAMM", " Schreibe \xef\xbb\xbfTY-Schreiber", "ENDE."};
    f.page->RefreshProgramView();
    f.page->ButtonRUNClick();
    // Cleared after the start marks row 0; with Markiert off, the two steps must not mark anything
    // again.
    f.page->ListBox1p->clearSelection();
    f.page->TimerRunTimer();
    f.page->TimerRunTimer();
    QVERIFY(f.selectedRows().isEmpty());
    QCOMPARE(f.recorderPresses, QList<ProgramHost::Recorder>{ProgramHost::Recorder::YT});
    // The U+FEFF stays in the written line while the letters after it are raised to capitals.
    QCOMPARE(f.page->Memo1p->toPlainText().split('\n').last(), QChar(0xFEFF) + QString("TY-SCHREIBER "));
}

void TstProgramPage::programReplacedWhileRunning()
{
    PageFixture f;
    const QString path = writeFile(m_dir, "other.brv", kHeader + "PROGRAMM\r\n Schreibe neu\r\nENDE.\r\n");
    // Two Zahl + 1 lines before a Schreibe line, so the counter and Zahl can be watched across the
    // replacement.
    f.page->ListBox1real.lines = {"PROGRAMM", " Zahl + 1", " Zahl + 1", " Schreibe alt", "ENDE."};
    f.page->RefreshProgramView();
    f.page->ButtonRUNClick();
    f.page->TimerRunTimer();
    f.page->TimerRunTimer();
    // Three steps run PROGRAMM and both Zahl + 1 lines; counter 3 points at the Schreibe alt line.
    f.page->TimerRunTimer();
    QCOMPARE(f.page->interpreter().State().ProgramCounter, 3);
    // Opening a file while running replaces the program but leaves the run going.
    QVERIFY(f.page->OpenProgramFile(path));
    QVERIFY(f.page->isRunning());
    // The next step starts the new program from its first line, so the counter is 1 after it.
    f.page->TimerRunTimer();  // "PROGRAMM" of the new program
    QCOMPARE(f.page->interpreter().State().ProgramCounter, 1);
    f.page->TimerRunTimer();
    QCOMPARE(f.page->Memo1p->toPlainText(), QString("NEU "));
    // Zahl is back at 0 though two Zahl + 1 lines ran: the run starts over with the new program,
    // and only NEU is written.
    QCOMPARE(f.page->interpreter().State().Zahl, 0);
}

void TstProgramPage::initialProgramSavedByteForByte()
{
    PageFixture f;
    const QString path = m_dir.filePath("initial.brv");
    QVERIFY(f.page->SaveProgramFile(path));
    const QByteArray bytes = readFile(path);
    // Line endings are CRLF throughout, whatever the platform.
    QCOMPARE(bytes, kHeader + "PROGRAMM\r\n Schreibe Hallo Welt, Analog A = A-Eingang\r\nENDE.\r\n");
    // 12 = 9 header lines + 3 program lines, each ended by CRLF.
    QCOMPARE(bytes.count("\r\n"), 12);
    QCOMPARE(f.titles.last(), "Brovant - " + path);
    f.page->NewProgram();
    // Loading the saved file after NewProgram gives back exactly the start lines.
    QVERIFY(f.page->LoadProgramFile(path));
    QCOMPARE(f.page->ListBox1real.lines, kInitial);
}

void TstProgramPage::loadKeepsProgramOnRefusal_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("reported");
    // A refused text file is reported with its path; the picture and HEX rows are refused without
    // any error message.
    QTest::newRow("no PROGRAMM line") << QByteArray("[DoIt]\r\nZahl + 1\r\nENDE.\r\n") << true;
    QTest::newRow("PROGRAMM behind U+FEFF") << QByteArray("[DoIt]\r\n\xef\xbb\xbfPROGRAMM\r\nENDE.\r\n") << true;
    // The length is given because the bytes hold NUL characters, which would end a plain C string
    // early.
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false;
    QTest::newRow("HEX file") << QByteArray(":100000000C9434000C943E000C943E000C943E0082\r\n") << false;
}

void TstProgramPage::loadKeepsProgramOnRefusal()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, reported);
    PageFixture f;
    // The data tag is part of the file name, so each row writes a file of its own.
    const QString path = writeFile(m_dir, QStringLiteral("refused-%1").arg(QTest::currentDataTag()), data);
    QVERIFY(!f.page->LoadProgramFile(path));
    QCOMPARE(f.page->ListBox1real.lines, kInitial);
    // A refused file leaves the program, the title and, where not reported, the error list
    // untouched.
    QVERIFY(f.titles.isEmpty());
    QCOMPARE(f.errors.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY(f.errors.first().contains(path));
    // A file that cannot be read at all is reported with its name and the reason.
    QVERIFY(!f.page->LoadProgramFile(m_dir.filePath("missing.brv")));
    QVERIFY(f.errors.last().contains(m_dir.filePath("missing.brv")));
    QCOMPARE(f.page->ListBox1real.lines, kInitial);
}

void TstProgramPage::foreignBytesSurviveLoadAndSave()
{
    PageFixture f;
    // The two escaped bytes after Gr are not valid UTF-8, and the second Schreibe line holds a
    // U+FEFF behind an indenting tab.
    const QByteArray data = kHeader + "PROGRAMM\r\n Schreibe Gr\xfc\xdf" "e\r\n \tSchreibe \xef\xbb\xbfHallo\r\nENDE.\r\n";
    const QString in = writeFile(m_dir, "latin1.brv", data);
    QVERIFY(f.page->OpenProgramFile(in));
    // Each byte that is not UTF-8 is shown as one replacement character.
    QCOMPARE(f.page->ListBox1p->item(1)->text(), QString::fromUtf8(" Schreibe Gr\xef\xbf\xbd\xef\xbf\xbd" "e"));
    QCOMPARE(f.page->ListBox1p->item(2)->text(), QString::fromUtf8("     Schreibe \xef\xbb\xbfHallo"));
    const QString out = m_dir.filePath("latin1-saved.brv");
    QVERIFY(f.page->SaveProgramFile(out));
    // The saved file matches the loaded bytes exactly: the program keeps the bytes of each line,
    // not the text shown.
    QCOMPARE(readFile(out), data);
}

void TstProgramPage::failedSaveKeepsOldFileAndSaysWhy()
{
    PageFixture f;
    // good.brv holds the start program, so a save that damaged it would show in the comparison
    // below.
    const QString path = writeFile(m_dir, "good.brv", ProgramFileBytes(kInitial));
    // A hundred long lines push the file well beyond the 1024-byte limit set below.
    for (int i = 0; i < 100; ++i)
        f.page->ListBox1real.lines.insert(1, " Schreibe eine Zeile, die die Datei zu gross werden laesst");
    bool saved = true;
    {
        // While limit lives, a file larger than 1024 bytes cannot be written; it ends before the
        // checks so later file writes are unaffected.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        saved = f.page->SaveProgramFile(path);
    }
    QVERIFY(!saved);
    // The failed save left the old file's bytes exactly as they were.
    QCOMPARE(readFile(path), ProgramFileBytes(kInitial));
    // One error, naming the file; the title does not change to the file's name.
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors.first().contains(path));
    QVERIFY(f.titles.isEmpty());
}

void TstProgramPage::newProgram()
{
    PageFixture f;
    f.page->NewProgram();
    QCOMPARE(f.page->ListBox1real.lines, (Lines{"PROGRAMM", "ENDE."}));
    // Row 1 is ENDE., so new statements go in above it.
    QCOMPARE(f.page->ListBox1p->currentRow(), 1);
    QCOMPARE(f.titles.last(), QString("Brovant - OhneName"));
}

void TstProgramPage::dropLoadsFirstFile()
{
    TForm1 w(*m_session);
    const QString first = writeFile(m_dir, "first.brv", kHeader + "PROGRAMM\r\n Zahl + 1\r\nENDE.\r\n");
    const QString second = writeFile(m_dir, "second.brv", kHeader + "PROGRAMM\r\n Zahl + 2\r\nENDE.\r\n");
    // A file with a picture's name and bytes, which the window must refuse.
    const QString picture = writeFile(m_dir, "picture.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Dropped onto the program list: the window takes the drop.
    QWidget* target = w.programPage->ListBox1p->viewport();
    // Enter then drop, each sent synchronously, so the mime data on the stack outlives both
    // events.
    const auto drop = [target](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    };
    // The picture is refused: program unchanged, and tab 1, the I/O tab, stays in front.
    drop({picture});
    QCOMPARE(w.programPage->ListBox1real.lines, kInitial);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    // Of two files only the first is loaded; the program tab, index 5, comes to the front with row
    // 0 current.
    drop({first, second});
    QCOMPARE(w.programPage->ListBox1real.lines, (Lines{"PROGRAMM", " Zahl + 1", "ENDE."}));
    QCOMPARE(w.PageControl1->currentIndex(), 5);
    QCOMPARE(w.windowTitle(), "Brovant - " + first);
    QCOMPARE(w.programPage->ListBox1p->currentRow(), 0);
}

void TstProgramPage::f5StartsOrStopsOncePerPress()
{
    TForm1 w(*m_session);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ProgramPage* p = w.programPage;
    // From the I/O tab.
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(p->isRunning());
    QVERIFY(w.TimerRun->isActive());
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(!p->isRunning());
    // From the program list.
    w.PageControl1->setCurrentIndex(5);
    p->ListBox1p->setFocus();
    // With the program list focused, one F5 press toggles the run once; the second press stops it,
    // so the key is not handled twice.
    QTest::keyClick(p->ListBox1p, Qt::Key_F5);
    QVERIFY(p->isRunning());
    QTest::keyClick(p->ListBox1p, Qt::Key_F5);
    QVERIFY(!p->isRunning());
    QCOMPARE(w.StatusText(), QString(" Programm beendet"));
    QTest::keyClick(p->ListBox1p, Qt::Key_F5);
    QVERIFY(p->isRunning());
    // The context menu's START/STOP also brings the RUN page to the front.
    p->PageControl2->setCurrentIndex(PageZahl);
    // The context menu entry stops the run and brings the RUN page back in front of the Zahl page.
    p->MenuItemRUNClick();
    QVERIFY(!p->isRunning());
    QCOMPARE(p->PageControl2->currentIndex(), int(PageRun));
}

void TstProgramPage::ctrlNClearsFromTheIoTab()
{
    TForm1 w(*m_session);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    // The program menu is hidden on the I/O tab, yet its Ctrl+N shortcut works there.
    QVERIFY(!w.MenuItem2->menuAction()->isVisible());
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.programPage->ListBox1real.lines, (Lines{"PROGRAMM", "ENDE."}));
    QCOMPARE(w.windowTitle(), QString("Brovant - OhneName"));
    // Clearing does not switch tabs.
    QCOMPARE(w.PageControl1->currentIndex(), 1);
}

void TstProgramPage::menuEntryVisibility()
{
    TForm1 w(*m_session);
    QCOMPARE(w.MenuItem2->title(), QString("Programm-&Menü"));
    QStringList entries;
    for (QAction* a : w.MenuItem2->actions())
        entries.append(a->isSeparator() ? QString("-") : a->text() + "|" + a->shortcut().toString());
    // The text of Alles löschen carries trailing spaces.
    QCOMPARE(entries, (QStringList{"&Zeile löschen|Ctrl+X", "-", "Ö&ffnen...|Ctrl+O", "&Speichern...|Ctrl+S", "-",
                                   "Alles löschen   |Ctrl+N", "-", "START/STOP|F5"}));
    QStringList popup;
    for (QAction* a : w.programPage->PopupMenu1->actions())
        popup.append(a->isSeparator() ? QString("-") : a->text());
    // The context menu starts with a separator and shows its entries without accelerator marks.
    QCOMPARE(popup, (QStringList{"-", "Zeile löschen", "-", "Öffnen...", "Speichern...", "-", "Alles löschen", "-",
                                 "START/STOP"}));
    w.PageControl1->setCurrentIndex(5);
    // On the program tab the menu stays hidden until CheckBoxMenu is ticked.
    QVERIFY(!w.MenuItem2->menuAction()->isVisible());
    w.programPage->CheckBoxMenu->setChecked(true);
    QVERIFY(w.MenuItem2->menuAction()->isVisible());
    QVERIFY(w.menuWidget());
    // The menu bar holds this one menu only.
    QCOMPARE(w.menuBar()->actions(), QList<QAction*>{w.MenuItem2->menuAction()});
    QVERIFY(!w.menuBar()->isHidden());
    // On another tab both the entry and the now empty bar are hidden.
    w.PageControl1->setCurrentIndex(2);
    QVERIFY(!w.MenuItem2->menuAction()->isVisible());
    QVERIFY(w.menuBar()->isHidden());  // no empty bar takes room
    // Coming back with the box still ticked shows the entry and the bar again.
    w.PageControl1->setCurrentIndex(5);
    QVERIFY(w.MenuItem2->menuAction()->isVisible());
    QVERIFY(!w.menuBar()->isHidden());
}

void TstProgramPage::commandLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("accepted");
    // A file with the program header is taken; one that merely holds PROGRAMM and ENDE. lines is
    // not.
    QTest::newRow("program file") << QByteArray(kHeader + "PROGRAMM\r\n Zahl + 1\r\nENDE.\r\n") << true;
    QTest::newRow("not a program file") << QByteArray("Hallo\r\nPROGRAMM\r\nENDE.\r\n") << false;
}

void TstProgramPage::commandLine()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, accepted);
    // The path is not checked; a failed write makes the accepted row fail below.
    writeFile(m_dir, "cmdline.brv", data);
    // The name exactly as passed, relative to the working directory.
    const QString old = QDir::currentPath();
    // The window opens the named file during its construction, so the working folder is switched
    // just for that and restored right after.
    QDir::setCurrent(m_dir.path());
    TForm1 w(*m_session, {"./cmdline.brv"});
    QDir::setCurrent(old);
    if (accepted) {
        QCOMPARE(w.PageControl1->currentIndex(), 5);
        // The title shows the name exactly as passed, ./ included.
        QCOMPARE(w.windowTitle(), QString("Brovant - ./cmdline.brv"));
        QCOMPARE(w.programPage->ListBox1real.lines, (Lines{"PROGRAMM", " Zahl + 1", "ENDE."}));
        QCOMPARE(w.programPage->ListBox1p->currentRow(), 0);
        QVERIFY(!w.Timer2->isActive());  // the tab shown at start switched the timers
    } else {
        // A refused file leaves the window as it starts: I/O tab, start title, start program with
        // row 1 current.
        QCOMPARE(w.PageControl1->currentIndex(), 1);
        QCOMPARE(w.windowTitle(), QString(" Brovant Ferrow"));
        QCOMPARE(w.programPage->ListBox1real.lines, kInitial);
        QCOMPARE(w.programPage->ListBox1p->currentRow(), 1);
    }
}

// A learner's way through the tab: compose the example and a loop with a branch, run it on the
// step timer, save, clear and open it again.
void TstProgramPage::composeRunSaveClearOpen()
{
    TForm1 w(*m_session);
    ProgramPage* p = w.programPage;
    w.PageControl1->setCurrentIndex(5);
    // Starts from the empty program so the first composed line alone must give kInitial.
    p->NewProgram();
    p->PageControl2->setCurrentIndex(PageSchreibe);
    p->findChild<QComboBox*>("ComboBox3")->setEditText("Hallo Welt, Analog A = A-Eingang");
    // Composing gives exactly the start program, byte for byte.
    p->okButtons.at(PageSchreibe)->click();
    QCOMPARE(p->ListBox1real.lines, kInitial);

    // A loop of three passes; inside it a branch on Zahl, then Zahl + 1 after the branch.
    p->PageControl2->setCurrentIndex(PageLoop);
    p->PageControl3->setCurrentIndex(7);
    p->findChild<QComboBox*>("ComboBox25")->setEditText("3");
    // Condition page 7 with 3 passes; the Bis line is now current.
    p->okButtons.at(PageLoop)->click();  // current: the Bis line
    p->PageControl2->setCurrentIndex(PageZahl);
    // Index 1, the + sign; the term list keeps its start text 1.
    p->findChild<QComboBox*>("CC0301")->setCurrentIndex(1);  // "+"
    p->okButtons.at(PageZahl)->click();  // Zahl + 1 into the body, Bis stays current
    // Row 3 holds Zahl + 1, so the branch goes in above it, inside the loop.
    p->ListBox1p->setCurrentRow(3, QItemSelectionModel::ClearAndSelect);  // above "Zahl + 1"
    p->PageControl2->setCurrentIndex(PageBranch);
    // Condition page 1 compares Zahl; CF01 index 2 is >, and 0 is typed as the term.
    p->PageControl4->setCurrentIndex(1);
    p->findChild<QComboBox*>("CF01")->setCurrentIndex(2);  // ">"
    p->findChild<QComboBox*>("ComboBox6")->setEditText("0");
    // The branch goes in as three lines with Sonst current, so the next statement forms the then
    // part.
    p->okButtons.at(PageBranch)->click();  // current: Sonst, the then part goes above it
    p->PageControl2->setCurrentIndex(PageSchreibe);
    p->findChild<QComboBox*>("ComboBox3")->setEditText("mehr Zahl");
    p->okButtons.at(PageSchreibe)->click();
    // ListBox1real.current is the Sonst row, so one below is EndeWenn, and the null line goes into
    // the else part.
    p->ListBox1p->setCurrentRow(p->ListBox1real.current + 1, QItemSelectionModel::ClearAndSelect);  // EndeWenn
    p->findChild<QComboBox*>("ComboBox3")->setEditText("null");
    p->okButtons.at(PageSchreibe)->click();
    // One tab per nesting level after the single leading space.
    const Lines program{"PROGRAMM",
                        " Schreibe Hallo Welt, Analog A = A-Eingang",
                        " Wiederhole",
                        " \tWenn Zahl > 0 Dann",
                        " \t\tSchreibe mehr Zahl",
                        " \tSonst",
                        " \t\tSchreibe null",
                        " \tEndeWenn",
                        " \tZahl + 1",
                        " Bis Durchläufe = 3",
                        "ENDE."};
    QCOMPARE(p->ListBox1real.lines, program);

    // Position 0 makes each step 1 ms, so the run below finishes quickly.
    p->Slider1->setValue(0);
    p->ButtonRUN->click();
    // Here the step timer really fires; the wait spins the event loop until the run ends or 5 s
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(!p->isRunning(), 5000);
    const QStringList out = p->Memo1p->toPlainText().split('\n');
    // The first line holds the analog value and is skipped; Zahl starts at 0, so pass 1 writes
    // NULL and adds 1, pass 2 writes MEHR 1, pass 3 MEHR 2, and Zahl reaching 3 passes ends the
    // loop.
    QCOMPARE(out.mid(1), (QStringList{"NULL ", "MEHR 1 ", "MEHR 2 "}));
    QCOMPARE(w.StatusText(), QString(" Programm beendet"));
    QCOMPARE(p->ListBox1p->selectedItems().size(), 1);
    // Row 10 is ENDE., the last line run, and it alone stays marked.
    QCOMPARE(p->ListBox1p->currentRow(), 10);  // the marked line was the last one run, "ENDE."

    const QString path = m_dir.filePath("scenario.brv");
    QVERIFY(p->SaveProgramFile(path));
    // Clearing leaves only the frame lines; opening the saved file brings back all eleven lines
    // and sets the title to its path.
    p->MenuClearClick();
    QCOMPARE(p->ListBox1real.lines, (Lines{"PROGRAMM", "ENDE."}));
    QVERIFY(p->OpenProgramFile(path));
    QCOMPARE(p->ListBox1real.lines, program);
    QCOMPARE(w.windowTitle(), "Brovant - " + path);
}

void TstProgramPage::schreibePressesRecorderButtons()
{
    TForm1 w(*m_session);
    ProgramPage* p = w.programPage;
    // The key state the earlier Ctrl+N left behind is cleared: with Ctrl held, a recorder's button
    // only asks for a folder.
    QTest::keyClick(p->ListBox1p, Qt::Key_Down);
    QVERIFY(!QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
    p->ListBox1real.lines = {"PROGRAMM", " Schreibe TY-Schreiber und Bit-Schreiber", " Schreibe XY-Schreiber", "ENDE."};
    p->RefreshProgramView();
    p->ButtonRUNClick();
    p->TimerRunTimer();
    // Two steps run PROGRAMM and the first Schreibe line, which presses both the TY and the Bit
    // recorder buttons.
    p->TimerRunTimer();
    QVERIFY(w.YTtimer->isActive());
    QVERIFY(w.DDTimer->isActive());
    QVERIFY(!w.xyPage->recording());
    // The third step runs the XY line, which starts that recording.
    p->TimerRunTimer();
    QVERIFY(w.xyPage->recording());
    QVERIFY(w.xytimer->isActive());
    QCOMPARE(p->Memo1p->toPlainText(), QString("TY-SCHREIBER UND BIT-SCHREIBER \nXY-SCHREIBER "));
    // The next run clicks the buttons again: the recordings stop.
    p->TimerRunTimer();
    QVERIFY(!p->isRunning());
    p->ButtonRUNClick();
    // A second run of four steps presses each button again, which stops all three recordings.
    for (int i = 0; i < 4; ++i)
        p->TimerRunTimer();
    QVERIFY(!w.YTtimer->isActive());
    QVERIFY(!w.DDTimer->isActive());
    QVERIFY(!w.xyPage->recording());
}

// The window starts without its file dialogs; made, they start in the working folder and then in
// the folder of the last program saved, never in the shared /proc. Listing a file there never reads it.
void TstProgramPage::dialogsIgnoreTheSharedLastFolder()
{
    QSettings shared(QSettings::UserScope, "QtProject");
    // main left /proc there before the application started.
    QCOMPARE(shared.value("FileDialog/lastVisited").toUrl(), QUrl("file:///proc"));
    const QString work = QDir::currentPath();
    {
        TForm1 w(*m_session);
        // No dialog exists until one of the accessors below is first called.
        QVERIFY(w.findChildren<QFileDialog*>().isEmpty());
        // Each dialog, made on first use, starts in the working folder.
        QCOMPARE(w.programPage->OpenDialog1()->directory().absolutePath(), work);
        QCOMPARE(w.programPage->SaveDialog1()->directory().absolutePath(), work);
        QCOMPARE(w.startPage->OpenDialogHEX()->directory().absolutePath(), work);

        // A file in /proc whose read blocks until the kernel logs something (as root): its type
        // and icon come from its name.
        const QFileInfo kmsg("/proc/kmsg");
        // Both a kernel log file and a device count as files whose read may block; the test
        // program's own file does not.
        QVERIFY(ReadingMayBlock(kmsg));
        // The icon provider still names a type and gives an icon for that file, from its name
        // alone.
        QVERIFY(!w.programPage->OpenDialog1()->iconProvider()->type(kmsg).isEmpty());
        QVERIFY(!w.programPage->OpenDialog1()->iconProvider()->icon(kmsg).isNull());
        QVERIFY(ReadingMayBlock(QFileInfo("/dev/null")));
        QVERIFY(!ReadingMayBlock(QFileInfo(QCoreApplication::applicationFilePath())));

        // The user saves a program into a folder of their own.
        QVERIFY(QDir(m_dir.path()).mkpath("eigene"));
        QFileDialog* save = w.programPage->SaveDialog1();
        // Queued with the dialog as context, it runs inside the dialog's modal loop: types a name
        // and accepts as OK would.
        QTimer::singleShot(0, save, [save, this] {
            save->findChild<QLineEdit*>("fileNameEdit")->setText(m_dir.filePath("eigene/ampel"));
            static_cast<QDialog*>(save)->accept();
        });
        // Saved as ampel without an extension; the page adds .brv.
        w.programPage->MenuSpeichernClick();
        QVERIFY(QFile::exists(m_dir.filePath("eigene/ampel.brv")));
    }
    Session restarted;
    // A new Session and window after the first is gone: both the program dialog and the HEX dialog
    // now start in the folder of the last save.
    TForm1 next(restarted);  // as after a new start
    QCOMPARE(next.programPage->OpenDialog1()->directory().absolutePath(), m_dir.filePath("eigene"));
    QCOMPARE(next.startPage->OpenDialogHEX()->directory().absolutePath(), m_dir.filePath("eigene"));
}

// The dialogs are answered as a user would: a name typed into the file-name field and accepted.
void TstProgramPage::fileDialogs()
{
    PageFixture f;
    ProgramPage* p = f.page;
    // Queued before the call that opens the dialog, so it runs once the dialog's modal loop has
    // started.
    const auto answer = [](QFileDialog* dialog, const QString& file) {
        QTimer::singleShot(0, dialog, [dialog, file] {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
            static_cast<QDialog*>(dialog)->accept();  // the OK button
        });
    };
    QCOMPARE(p->OpenDialog1()->windowTitle(), QString("Programm laden"));
    QCOMPARE(p->OpenDialog1()->nameFilters(), (QStringList{"Programme (*.brv)", "Arduino-Dateien (*.hex)"}));
    QCOMPARE(p->SaveDialog1()->windowTitle(), QString("Speichern unter"));
    QCOMPARE(p->SaveDialog1()->nameFilters(), QStringList{"Programme (*.brv)"});

    // A HEX file is refused; only the RUN page comes to the front.
    const QString hex = writeFile(m_dir, "firmware.hex", ":100000000C9434000C943E000C943E000C943E0082\r\n");
    // The Zahl page is put in front so the switch back to the RUN page can be seen.
    p->PageControl2->setCurrentIndex(PageZahl);
    answer(p->OpenDialog1(), hex);
    // The HEX file is refused: program unchanged, no title set, and only the RUN page comes to the
    // front.
    p->MenuLadenClick();
    QCOMPARE(p->ListBox1real.lines, kInitial);
    QCOMPARE(p->PageControl2->currentIndex(), int(PageRun));
    QVERIFY(f.titles.isEmpty());

    const QString program = writeFile(m_dir, "dialog.brv", kHeader + "PROGRAMM\r\n Zahl + 7\r\nENDE.\r\n");
    answer(p->OpenDialog1(), program);
    p->MenuLadenClick();
    QCOMPARE(p->ListBox1real.lines, (Lines{"PROGRAMM", " Zahl + 7", "ENDE."}));
    // After a load, row 0, PROGRAMM, is current.
    QCOMPARE(p->ListBox1p->currentRow(), 0);
    QCOMPARE(f.titles.last(), "Brovant - " + program);

    // The save dialog starts at "ohnename"; a name without extension gets ".brv".
    QString startName;
    // Reads the preset name before changing anything, then saves as neu in the test folder.
    QTimer::singleShot(0, p->SaveDialog1(), [&] {
        startName = p->SaveDialog1()->findChild<QLineEdit*>("fileNameEdit")->text();
        p->SaveDialog1()->setDirectory(m_dir.path());
        p->SaveDialog1()->findChild<QLineEdit*>("fileNameEdit")->setText("neu");
        static_cast<QDialog*>(p->SaveDialog1())->accept();
    });
    p->MenuSpeichernClick();
    QCOMPARE(startName, QString("ohnename"));
    // The file holds the loaded program in the standard file form, .brv added to the typed name.
    QCOMPARE(readFile(m_dir.filePath("neu.brv")), ProgramFileBytes({"PROGRAMM", " Zahl + 7", "ENDE."}));
    QCOMPARE(f.titles.last(), "Brovant - " + m_dir.filePath("neu.brv"));
}

// The dialogs' lists write sizes and dates as the program's German locale does (set at start),
// not as the system's (here C, which writes "203 bytes").
void TstProgramPage::dialogListsInTheProgramLocale()
{
    // The current default locale is kept and restored at the end, so later tests see it unchanged.
    const QLocale saved;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);  // as main() does
    // If the system locale were German the two formats could match and the test would prove
    // nothing.
    QVERIFY(QLocale::system().language() != QLocale::German);
    const QString file = writeFile(m_dir, "groesse.brv", QByteArray(203, 'x'));
    {
        PageFixture f;
        QFileDialog* dialog = f.page->OpenDialog1();
        dialog->setDirectory(m_dir.path());
        // The list the dialog shows is a proxy over a file system model; indexes are mapped from
        // the model into it.
        QAbstractProxyModel* list = dialog->proxyModel();
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
        QVERIFY(files);
        const QModelIndex name = list->mapFromSource(files->index(file));
        QVERIFY(name.isValid());
        // The model fills its rows asynchronously, so the size column is polled; column 1 is the
        // size.
        QTRY_COMPARE(list->data(name.siblingAtColumn(1)).toString(), german.formattedDataSize(203));
        // German and system sizes differ, so the match above comes from the German locale.
        QVERIFY(german.formattedDataSize(203) != QLocale::system().formattedDataSize(203));
        // Column 3 is the date, in the German short format.
        QCOMPARE(list->data(name.siblingAtColumn(3)).toString(),
                 german.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
        // Column 0, the name, is left as the model gives it.
        QCOMPARE(list->data(name).toString(), QString("groesse.brv"));  // the other columns as they were
    }
    QLocale::setDefault(saved);
}

// "Messungen speichern …" and "Messungen öffnen …" on the window's recorders open the program's
// own dialog (German sizes and dates, safe icons) in the recorders' save folder, not the
// toolkit's plain one.
void TstProgramPage::runsDialogsAreTheProgramsOwn()
{
    const QLocale saved;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);  // as main() does
    // A file of 1500 bytes in the recorders' save folder, which both dialogs must list.
    const QString file = writeFile(m_dir, "Messungen alt.csv", QByteArray(1500, 'x'));
    SetSaveFolder(m_dir.path());
    struct Seen {
        QString name, title, folder, typed, size, date;
        QStringList filters;
        bool own = false;
        // Counts columns narrower than their widest entry; stays -1 when the dialog has no
        // detailed list.
        int cut = -1;  // columns narrower than their entries; -1: no detailed list
    };
    QList<Seen> seen;
    int layoutTicks = 0;
    QTimer answer;
    // Polls every 5 ms for the modal dialog, since each click below blocks inside the dialog's
    // loop.
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
        // While a dialog's loop runs, it is the active modal widget.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        QAbstractProxyModel* list = dialog->proxyModel();
        auto* files = list ? qobject_cast<QFileSystemModel*>(list->sourceModel()) : nullptr;
        Seen s;
        // The program's own dialog is the non-native one with a file system model behind its list.
        s.own = files && dialog->testOption(QFileDialog::DontUseNativeDialog);
        if (files) {
            const QModelIndex name = list->mapFromSource(files->index(file));
            s.size = list->data(name.siblingAtColumn(1)).toString();
            // An empty size means the file row is not filled yet; the next tick tries again.
            if (s.size.isEmpty())
                return;  // the list is still being read: the next tick looks again
            s.date = list->data(name.siblingAtColumn(3)).toString();
        }
        // Each column of the detailed list as wide as its widest entry (once laid out).
        if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
            s.cut = 0;
            const QModelIndex root = details->rootIndex();
            // Columns 1 to 3 are size, type and date; a comparison adds 0 or 1 for each column cut
            // short.
            for (int column = 1; column <= 3; ++column) {
                int widest = 0;
                for (int row = 0; row < details->model()->rowCount(root); ++row)
                    widest = std::max(widest, details->sizeHintForIndex(details->model()->index(row, column, root)).width());
                s.cut += details->header()->sectionSize(column) < widest;
            }
            // Waits up to 200 ticks, about a second, for the columns to fit; after that the narrow
            // state is recorded and the check below fails.
            if (s.cut > 0 && ++layoutTicks < 200)
                return;
        }
        s.name = dialog->objectName();
        s.title = dialog->windowTitle();
        s.folder = dialog->directory().absolutePath();
        s.filters = dialog->nameFilters();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            s.typed = edit->text();
        seen << s;
        // The count restarts for the next dialog; reject closes this one and lets its click
        // return.
        layoutTicks = 0;
        dialog->reject();
    });
    answer.start();
    {
        TForm1 w(*m_session);
        // The recorder page is built before its runs panel is asked for.
        w.ytPage->ensureBuilt();
        RunsAndTrigger* runs = w.ytPage->runsAndTrigger();
        // Open first, then save, each returning only when the timer has rejected its dialog, so
        // seen holds them in this order.
        runs->openButton()->click();
        runs->saveButton()->click();
    }
    // Restored before the checks, so a failing check does not leave the folder or locale set for
    // later tests.
    SetSaveFolder(QString());
    QLocale::setDefault(saved);
    QCOMPARE(seen.size(), 2);
    for (const Seen& s : seen) {
        QVERIFY2(s.own, qPrintable(s.name));
        QCOMPARE(s.cut, 0);
        QCOMPARE(s.folder, m_dir.path());
        QCOMPARE(s.size, german.formattedDataSize(1500));
        QCOMPARE(s.date, german.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    }
    QCOMPARE(seen[0].name, QString("RunsOpenDialog"));
    QCOMPARE(seen[0].title, QString("Messungen öffnen"));
    QCOMPARE(seen[0].filters, (QStringList{"Messungen (*.csv)", "Exporte der Schreiber (*.txt)", "Alle Dateien (*)"}));
    QCOMPARE(seen[1].name, QString("RunsSaveDialog"));
    QCOMPARE(seen[1].title, QString("Messungen speichern"));
    // The save dialog presets Messungen.csv as the file name.
    QCOMPARE(seen[1].typed, QString("Messungen.csv"));
}

// Every Qt program keeps its file dialogs' last folder in the shared QtProject.conf. Here another
// program left /proc there, before this program reads any settings; its own settings start empty.
int main(int argc, char** argv)
{
    // All config goes to a folder removed when main returns.
    QTemporaryDir config;
    QFile shared(config.filePath("QtProject.conf"));
    // Exits with 2 before any test runs when the shared file cannot be written.
    if (!config.isValid() || !shared.open(QIODevice::WriteOnly) || shared.write("[FileDialog]\nlastVisited=file:///proc\n") < 0)
        return 2;
    shared.close();
    // Set before QApplication exists, so every settings read, shared or the program's own, comes
    // from this folder and the program's own settings start empty.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    TstProgramPage test;
    // Records this source file's folder, so test data paths resolve from it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_programpage.moc"
