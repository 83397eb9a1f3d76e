/*
 * Keeps the program as lines in ListBox1real and shows them in ListBox1p, which is rebuilt from
 * those lines after each change and is never the source. Below it sits the composer: one tab per
 * statement whose combo boxes give the fields tagged 1 and 2 that OK or Enter passes to
 * ComposeIntoProgram, plus a RUN tab with start/stop, a delay slider and an output memo. Statement
 * tabs are built either all at once or each when first shown, and m_pageBuilt guards against
 * building one twice. While running, the button's text is the running flag, and the frame's run
 * timer calls TimerRunTimer for one interpreter step at a time. Every frame callback is optional
 * and is checked before use.
 */
#include "programpage.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include "filedialogs.h"
#include "session.h"
#include "textrules.h"

namespace {
// ButtonRUN's text doubles as the running state: isRunning compares it with kStop, so both labels
// must stay distinct.
const QString kStart = QStringLiteral("&Start");
const QString kStop = QStringLiteral("&Stop");
// Window titles are this prefix plus the file's path, or plus "OhneName" for a new program.
const QString kTitlePrefix = QStringLiteral("Brovant - ");

// Makes an action owned by `parent`; with an empty key sequence it gets neither a shortcut nor a
// shortcut context.
QAction* makeAction(QObject* parent, const QString& text, const QKeySequence& key = {})
{
    auto* a = new QAction(text, parent);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);  // acts in the whole window, menu shown or not
    }
    return a;
}

// The main menu's entries are a plain list of actions, so its separators are actions too.
QAction* separator(QObject* parent)
{
    auto* a = new QAction(parent);
    a->setSeparator(true);
    return a;
}
}  // namespace

// The order of steps matters: okButtons and m_pageBuilt are sized before the tabs are added,
// because buildRunPage writes okButtons[PageRun] and buildComposerPage reads m_pageBuilt.
ProgramPage::ProgramPage(Session& session, const Frame& frame, QWidget* parent)
    : QWidget(parent), m_session(session), m_frame(frame), m_interpreter(*this)
{
    setObjectName(QStringLiteral("TabSheet6"));

    ListBox1p = new QListWidget(this);
    ListBox1p->setObjectName(QStringLiteral("ListBox1p"));
    ListBox1p->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont fixed(QStringLiteral("Consolas"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPixelSize(13);
    ListBox1p->setFont(fixed);
    ListBox1p->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1p->installEventFilter(this);
    connect(ListBox1p, &QListWidget::itemDoubleClicked, this, [this] { ListBox1pDblClick(); });

    // The composer: one page per statement, then the "RUN" page. A statement page is an empty
    // page first; buildComposerPage puts its lists on it, here or when it is first shown.
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setUsesScrollButtons(true);
    const QList<ComposerPage>& pages = StatementPages();
    // A statement tab's index is its position in StatementPages(); these three lists and the tab
    // widget all follow that indexing.
    m_statementLists.resize(pages.size());
    okButtons = QList<QPushButton*>(pages.size(), nullptr);
    m_pageBuilt = QList<bool>(pages.size(), false);
    for (int i = 0; i < pages.size(); ++i)
        PageControl2->addTab(i == PageRun ? buildRunPage() : new QWidget, pages.at(i).caption);
    // buildRunPage has already laid out the RUN tab, so it is marked as built and
    // buildComposerPage never puts a second layout on it.
    m_pageBuilt[PageRun] = true;
    if (m_frame.composerWhenShown) {
        connect(PageControl2, &QTabWidget::currentChanged, this, &ProgramPage::buildComposerPage);
        // The widest page, built now, so that the composer, and the window, keep their minimum width.
        buildComposerPage(PageAusgang);
    } else {
        // Every statement tab is built now; the RUN tab is skipped through its built flag.
        for (int i = 0; i < pages.size(); ++i)
            buildComposerPage(i);
    }
    // The RUN page in front, as the composer's set-up leaves it; then the sheet, once the pages are
    // in: each page added or selected would otherwise measure every tab again by the sheet.
    PageControl2->setCurrentIndex(PageRun);
    // Only the tab bars take the sheet: under a sheet every control is polished by the sheet's
    // style, which costs at start and changes none of them.
    PageControl2->tabBar()->setStyleSheet(composerTabSheet());

    // The program list takes all spare height (stretch 1), while the composer keeps the height it
    // needs.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ListBox1p, 1);
    layout->addWidget(PageControl2, 0);

    buildMenus();
    // For an item view the requested position is in viewport coordinates, which is why it is
    // mapped from the viewport.
    connect(ListBox1p, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ListBox1p->viewport()->mapToGlobal(pos)); });

    // Without a run timer the button still starts and stops the interpreter, but no steps are
    // driven from this page.
    if (m_frame.timerRun)
        connect(m_frame.timerRun, &QTimer::timeout, this, &ProgramPage::TimerRunTimer);
}

// The padding rule comes after the frame's sheet, so where both set a tab's padding this one takes
// effect.
QString ProgramPage::composerTabSheet() const
{
    return m_frame.tabSheet + QStringLiteral("QTabBar::tab { padding: 2px 4px; }");
}

// An index that is out of range (currentChanged gives -1 once no tab is current) or already built
// is ignored, so calling this from several places costs nothing.
void ProgramPage::buildComposerPage(int index)
{
    if (index < 0 || index >= m_pageBuilt.size() || m_pageBuilt.at(index))
        return;
    m_pageBuilt[index] = true;
    QWidget* w = PageControl2->widget(index);
    const ComposerPage& page = StatementPages().at(index);
    // Only the loop and branch tabs have condition tabs; PageControl3 and PageControl4 are set
    // here and nowhere else, so they stay null until their statement tab is built.
    if (index == PageLoop || index == PageBranch) {
        QTabWidget* conditions = index == PageLoop
                                     ? (PageControl3 = buildConditionPages(LoopConditionPages(), "PageControl3", m_loopLists))
                                     : (PageControl4 = buildConditionPages(BranchConditionPages(), "PageControl4", m_branchLists));
        okButtons[index] = buildPage(w, page, true, m_statementLists[index]);
        // buildPage has just given w a QVBoxLayout; at index 0 the condition tabs sit above the
        // statement's row and take its spare height.
        static_cast<QVBoxLayout*>(w->layout())->insertWidget(0, conditions, 1);
    } else {
        okButtons[index] = buildPage(w, page, true, m_statementLists[index]);
    }
    // A tab built after SetUpComposerLists gets its start values at once; tabs built before that
    // get them from SetUpComposerLists itself.
    if (m_composerSetUp)
        setStartValues(index);
    // Built while shown: the new controls are shown now, not after the page's first paint.
    if (w->isVisible()) {
        // A widget added to a parent that is already visible stays hidden until it is shown.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->show();
    }
}

// Lays out the labels and lists in the order prefix, list 0, middle, list 1, suffix, list 2,
// skipping empty texts. For example, with two lists and three texts the row is label, list, label,
// list, label: at k = 2 the suffix label is added and the loop then continues because there is no
// third list.
QPushButton* ProgramPage::buildPage(QWidget* w, const ComposerPage& page, bool withOk, QList<QComboBox*>& lists)
{
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    const QString texts[] = {page.prefix, page.middle, page.suffix};
    for (int k = 0; k < 3; ++k) {
        if (!texts[k].isEmpty())
            row->addWidget(new QLabel(texts[k], w));
        if (k >= page.lists.size())
            continue;
        const ComposerList& l = page.lists.at(k);
        auto* box = new QComboBox(w);
        box->setObjectName(l.name);
        // fieldText finds a field by this tag, not by its position in the row.
        box->setProperty("tag", l.tag);
        box->setEditable(l.editable);
        box->addItems(l.items);
        box->setInsertPolicy(QComboBox::NoInsert);  // Enter composes; it does not add to the list
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Keys reach the combo box (its line edit gets them from there without passing filters).
        box->installEventFilter(this);
        if (box->lineEdit()) {
            // A typed term stays as typed: no completion to an item, none of its capitals, and no
            // item put in on Enter while the text is selected.
            box->setCompleter(nullptr);
            box->lineEdit()->setAcceptDrops(false);  // a file dropped here is loaded by the window
        }
        row->addWidget(box);
        // Boxes are appended in list order, so lists[k] always belongs to page.lists[k], which
        // setStartValues and LoadLineIntoComposer rely on.
        lists.append(box);
    }
    row->addStretch(1);
    // Condition tabs are built without OK, so null is returned for them.
    QPushButton* ok = nullptr;
    if (withOk) {
        ok = new QPushButton(QStringLiteral("&OK"), w);
        connect(ok, &QPushButton::clicked, this, &ProgramPage::Button1pClick);
        row->addWidget(ok);
    }
    if (!page.help.isEmpty()) {
        auto* help = new QLabel(page.help, w);
        help->setTextFormat(Qt::PlainText);
        help->setEnabled(false);  // grey: an example, not a control
        column->addWidget(help);
    }
    column->addStretch(1);
    return ok;
}

// Builds one condition tab per page; each tab's boxes are appended as one entry, so lists[p]
// belongs to tab p. The tab widget is made without a parent and takes one when buildComposerPage
// inserts it into a layout.
QTabWidget* ProgramPage::buildConditionPages(const QList<ComposerPage>& pages, const char* name,
                                             QList<QList<QComboBox*>>& lists)
{
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QLatin1String(name));
    tabs->setUsesScrollButtons(true);
    for (const ComposerPage& page : pages) {
        QList<QComboBox*> pageLists;
        auto* w = new QWidget;
        buildPage(w, page, false, pageLists);
        tabs->addTab(w, page.caption);
        lists.append(pageLists);
    }
    tabs->tabBar()->setStyleSheet(composerTabSheet());  // once the tabs are in, as for the composer's
    return tabs;
}

// Column 0 holds the label, button, check boxes and OK, with row 4 stretching between them; column
// 1 holds the delay label and the slider across rows 1 to 4.
QWidget* ProgramPage::buildRunPage()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("TabSheetRUN"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 4, 4, 4);
    auto* panel = new QGridLayout;
    row->addLayout(panel);
    panel->addWidget(new QLabel(QStringLiteral("Programm"), w), 0, 0);
    ButtonRUN = new QPushButton(kStart, w);
    ButtonRUN->setObjectName(QStringLiteral("ButtonRUN"));
    connect(ButtonRUN, &QPushButton::clicked, this, &ProgramPage::ButtonRUNClick);
    panel->addWidget(ButtonRUN, 1, 0);
    CheckBox2p = new QCheckBox(QStringLiteral("Markier&t"), w);
    CheckBox2p->setObjectName(QStringLiteral("CheckBox2p"));
    // The check box is set before its signal is connected, so this first state does not reach the
    // interpreter from here.
    CheckBox2p->setChecked(true);
    connect(CheckBox2p, &QCheckBox::toggled, this, &ProgramPage::CheckBox2pChange);
    panel->addWidget(CheckBox2p, 2, 0);
    CheckBoxMenu = new QCheckBox(QStringLiteral("Men&ü"), w);
    CheckBoxMenu->setObjectName(QStringLiteral("CheckBoxMenu"));
    connect(CheckBoxMenu, &QCheckBox::toggled, this, &ProgramPage::CheckBoxMenuChange);
    panel->addWidget(CheckBoxMenu, 3, 0);
    panel->setRowStretch(4, 1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), w);  // like every composer page; here it builds nothing
    connect(ok, &QPushButton::clicked, this, &ProgramPage::Button1pClick);
    panel->addWidget(ok, 5, 0);
    okButtons[PageRun] = ok;
    panel->addWidget(new QLabel(QStringLiteral("Delay"), w), 0, 1, Qt::AlignHCenter);
    Slider1 = new QSlider(Qt::Vertical, w);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // Slider positions index RunDelayTable. The value is set before valueChanged is connected, so
    // the start position does not set the timer's interval from here.
    Slider1->setRange(0, int(RunDelayTable.size()) - 1);
    Slider1->setValue(RunDelayStartPosition);
    Slider1->setPageStep(1);
    Slider1->setTickPosition(QSlider::TicksRight);
    connect(Slider1, &QSlider::valueChanged, this, &ProgramPage::Slider1Change);
    panel->addWidget(Slider1, 1, 1, 4, 1, Qt::AlignHCenter);
    Memo1p = new QPlainTextEdit(w);
    Memo1p->setObjectName(QStringLiteral("Memo1p"));
    Memo1p->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1p->setAcceptDrops(false);  // a file dropped here is loaded by the window
    row->addWidget(Memo1p, 1);
    return w;
}

// Builds two sets of actions on the same slots: the list's context menu, which has no shortcuts,
// and mainMenuActions, which carry window-wide shortcuts. START/STOP in the context menu goes
// through MenuItemRUNClick, which shows the RUN tab first, whereas F5 calls ButtonRUNClick
// directly.
void ProgramPage::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The leading separator is kept, and drawn a little below the menu's frame: at the very top
    // its line would lie under the frame's edge.
    PopupMenu1->setSeparatorsCollapsible(false);
    PopupMenu1->setContentsMargins(0, 3, 0, 0);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("Zeile löschen")), &QAction::triggered, this,
            &ProgramPage::MenuItem1Click);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("Öffnen...")), &QAction::triggered, this,
            &ProgramPage::MenuLadenClick);
    connect(PopupMenu1->addAction(QStringLiteral("Speichern...")), &QAction::triggered, this,
            &ProgramPage::MenuSpeichernClick);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("Alles löschen")), &QAction::triggered, this,
            &ProgramPage::MenuClearClick);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("START/STOP")), &QAction::triggered, this,
            &ProgramPage::MenuItemRUNClick);

    MenuZeileLoeschen = makeAction(this, QStringLiteral("&Zeile löschen"), QKeySequence(Qt::CTRL | Qt::Key_X));
    MenuLaden = makeAction(this, QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuSpeichern = makeAction(this, QStringLiteral("&Speichern..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuClear = makeAction(this, QStringLiteral("Alles löschen   "), QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuStartStop = makeAction(this, QStringLiteral("START/STOP"), QKeySequence(Qt::Key_F5));
    MenuStartStop->setAutoRepeat(false);  // one start or stop per press, however long F5 is held
    connect(MenuZeileLoeschen, &QAction::triggered, this, &ProgramPage::MenuItem1Click);
    connect(MenuLaden, &QAction::triggered, this, &ProgramPage::MenuLadenClick);
    connect(MenuSpeichern, &QAction::triggered, this, &ProgramPage::MenuSpeichernClick);
    connect(MenuClear, &QAction::triggered, this, &ProgramPage::MenuClearClick);
    connect(MenuStartStop, &QAction::triggered, this, &ProgramPage::ButtonRUNClick);
    mainMenuActions = {MenuZeileLoeschen, separator(this), MenuLaden, MenuSpeichern, separator(this),
                       MenuClear,         separator(this), MenuStartStop};
}

// Any tab widget other than PageControl3 or PageControl4 selects the statement lists. value()
// returns an empty list for an index out of range, such as -1.
QList<QComboBox*> ProgramPage::listsOf(QTabWidget* pages, int page) const
{
    const QList<QList<QComboBox*>>& all =
        pages == PageControl3 ? m_loopLists : pages == PageControl4 ? m_branchLists : m_statementLists;
    return all.value(page);
}

// The first box carrying the tag wins; an empty string comes back when no box has it, for example
// tag 2 on a page with a single list.
QString ProgramPage::fieldText(const QList<QComboBox*>& lists, int tag) const
{
    for (QComboBox* box : lists) {
        if (box->property("tag").toInt() == tag)
            return box->currentText();
    }
    return {};
}

// From now on, tabs built later also get start values. The RUN tab has no boxes, so resetting it
// does nothing.
void ProgramPage::SetUpComposerLists()
{
    m_composerSetUp = true;
    for (int i = 0; i < m_pageBuilt.size(); ++i) {
        if (m_pageBuilt.at(i))
            setStartValues(i);
    }
    PageControl2->setCurrentIndex(PageRun);
}

// Editable boxes get their list's start text and pick lists their first item; for the loop and
// branch tabs every condition tab is reset and the first one is shown.
void ProgramPage::setStartValues(int index)
{
    const auto setUp = [](const QList<QList<QComboBox*>>& all, const QList<ComposerPage>& pages, int first, int last) {
        for (int p = first; p <= last && p < all.size(); ++p) {
            for (int k = 0; k < all.at(p).size(); ++k) {
                QComboBox* box = all.at(p).at(k);
                if (box->isEditable())
                    box->setEditText(pages.at(p).lists.at(k).start);
                else
                    box->setCurrentIndex(0);
            }
        }
    };
    setUp(m_statementLists, StatementPages(), index, index);
    if (index == PageLoop) {
        setUp(m_loopLists, LoopConditionPages(), 0, int(m_loopLists.size()) - 1);
        PageControl3->setCurrentIndex(0);
    } else if (index == PageBranch) {
        setUp(m_branchLists, BranchConditionPages(), 0, int(m_branchLists.size()) - 1);
        PageControl4->setCurrentIndex(0);
    }
}

// Starts with a three-line sample program whose middle line is selected, and resets the
// interpreter's program counter.
void ProgramPage::SetInitialProgram()
{
    ListBox1real.lines = {"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};
    showProgram(1);
    m_interpreter.ResetProgramCounter();
}

// A row outside the list leaves the freshly rebuilt list with nothing selected.
void ProgramPage::showProgram(int currentRow)
{
    ListBox1real.current = currentRow;
    RefreshProgramView();
    selectOnly(currentRow);
}

void ProgramPage::selectOnly(int row)
{
    if (row >= 0 && row < ListBox1p->count())
        ListBox1p->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// Takes the list's current row (-1 when there is none) as ListBox1real.current before composing,
// then selects whatever row ComposeIntoProgram leaves as current. On the RUN tab both fields come
// back empty.
void ProgramPage::Button1pClick()
{
    const int page = PageControl2->currentIndex();
    buildComposerPage(page);
    ListBox1real.current = ListBox1p->currentRow();
    QTabWidget* conditions = page == PageLoop ? PageControl3 : page == PageBranch ? PageControl4 : nullptr;
    const int conditionPage = conditions ? conditions->currentIndex() : -1;
    const QList<QComboBox*> lists = conditions ? listsOf(conditions, conditionPage) : m_statementLists.value(page);
    ComposeIntoProgram(ListBox1real, page, conditionPage, fieldText(lists, 1), fieldText(lists, 2));
    RefreshProgramView();
    selectOnly(ListBox1real.current);
}

// Clearing and refilling drops the selection, so each caller selects a row afterwards.
void ProgramPage::RefreshProgramView()
{
    ListBox1p->clear();
    for (const QByteArray& l : ListBox1real.lines)
        ListBox1p->addItem(VisibleLine(l));
}

// With no current row the first line is used. A negative fill.page means the line matches no
// statement tab, and then nothing changes. Words are matched to boxes by position, and a missing
// word gives an empty text.
void ProgramPage::LoadLineIntoComposer()
{
    const int i = std::max(ListBox1p->currentRow(), 0);
    if (i >= ListBox1p->count())
        return;
    const ComposerFill fill = ComposerFillForLine(ListBox1p->item(i)->text().toUtf8());
    if (fill.page < 0)
        return;
    PageControl2->setCurrentIndex(fill.page);
    buildComposerPage(fill.page);
    const QList<QComboBox*>& lists = m_statementLists.at(fill.page);
    for (int k = 0; k < lists.size(); ++k) {
        QComboBox* box = lists.at(k);
        const QByteArray word = fill.words.value(k);
        if (box->isEditable())
            box->setEditText(DecodeProgramText(word));
        else
            box->setCurrentIndex(MatchingItem(StatementPages().at(fill.page).lists.at(k).items, word));
    }
}

// The first and last lines are never deleted, and nothing is deleted when only those two exist (n
// == 2). Each takeItem at i moves the following rows up, so deleting at the same index removes the
// whole run. For example, with rows 0 to 4, i = 1 and a run of 2, rows 1 and 2 go and the old row
// 3 becomes the selected row 1.
void ProgramPage::DeleteSelectedLines()
{
    const int n = ListBox1p->count();
    const int i = ListBox1p->currentRow();
    if (n == 2 || i <= 0 || i >= n - 1)
        return;
    const int run = SelectedRunLength(n, i, [this](int r) { return ListBox1p->item(r)->isSelected(); });
    for (int k = 0; k < run; ++k) {
        delete ListBox1p->takeItem(i);
        ListBox1real.lines.removeAt(i);
    }
    ListBox1real.current = i;
    ListBox1p->setCurrentRow(i, QItemSelectionModel::Select);
}

void ProgramPage::MenuItemRUNClick()
{
    PageControl2->setCurrentIndex(PageRun);
    ButtonRUNClick();
}

// The interpreter's Markiert flag follows the check box.
void ProgramPage::CheckBox2pChange()
{
    m_interpreter.State().Markiert = CheckBox2p->isChecked();
}

void ProgramPage::CheckBoxMenuChange()
{
    if (m_frame.setMenuVisible)
        m_frame.setMenuVisible(CheckBoxMenu->isChecked());
}

// The new interval holds from the timer's next start on.
void ProgramPage::Slider1Change()
{
    if (m_frame.timerRun)
        m_frame.timerRun->setInterval(RunDelayMs(Slider1->value()));
}

// Derived from the button's label rather than from the timer's state.
bool ProgramPage::isRunning() const
{
    return ButtonRUN->text() == kStop;
}

void ProgramPage::ButtonRUNClick()
{
    if (!isRunning()) {
        if (m_frame.timerRun)
            m_frame.timerRun->start();
        ButtonRUN->setText(kStop);
        ListBox1p->clearSelection();
        if (ListBox1p->count() > 0)
            ListBox1p->item(0)->setSelected(true);
        m_interpreter.Start();  // from line 0, status " Programm gestartet"
    } else {
        if (m_frame.timerRun)
            m_frame.timerRun->stop();
        ButtonRUN->setText(kStart);
        m_interpreter.Finish();  // status " Programm beendet", or why the run was cut off
    }
    emit runningChanged();
}

// The first check drops a timeout that arrives after a stop. With the timer stopped during the
// step, a 100 ms interval and a 30 ms step start steps 130 ms apart. When the step reports the
// end, ButtonRUNClick stops the run and resets the button.
void ProgramPage::TimerRunTimer()
{
    if (!isRunning())
        return;
    // Off during the step, so that the next step comes one full interval after this one ended.
    if (m_frame.timerRun)
        m_frame.timerRun->stop();
    const bool goOn = m_interpreter.RunStep();
    // A recorder button pressed by the step may open a dialog, during which the user can stop.
    if (!isRunning())
        return;
    if (!goOn)
        ButtonRUNClick();
    else if (m_frame.timerRun)
        m_frame.timerRun->start();
}

// Only a loaded file replaces the lines; every other status leaves the program as it is. The view
// is not rebuilt here, so callers follow up with showProgram(0).
bool ProgramPage::LoadProgramFile(const QString& path)
{
    const ProgramFileContents file = ReadProgramFile(path);
    switch (file.status) {
    case ProgramFileContents::Loaded:
        break;
    case ProgramFileContents::NotProgramFile:
        return false;  // not a program file at all: refused without a word
    case ProgramFileContents::NoProgramLine:
        if (m_frame.showError)
            m_frame.showError(QStringLiteral("Die Datei \"%1\" enthält keine Zeile PROGRAMM und wird nicht geladen. "
                                             "Das Programm bleibt, wie es ist.")
                                  .arg(path));
        return false;
    case ProgramFileContents::CannotRead:
        if (m_frame.showError)
            m_frame.showError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, file.error));
        return false;
    }
    ListBox1real.lines = file.lines;
    ListBox1real.current = 0;
    if (m_frame.setTitle)
        m_frame.setTitle(kTitlePrefix + path);
    m_interpreter.ResetProgramCounter();  // a running program goes on from the new first line
    return true;
}

// The title changes only after a successful write.
bool ProgramPage::SaveProgramFile(const QString& path)
{
    QString error;
    if (!WriteProgramFile(path, ListBox1real.lines, &error)) {
        if (m_frame.showError)
            m_frame.showError(QStringLiteral("Das Programm kann nicht in \"%1\" gespeichert werden: %2\n"
                                             "Eine vorhandene Datei dieses Namens bleibt unverändert.")
                                  .arg(path, error));
        return false;
    }
    if (m_frame.setTitle)
        m_frame.setTitle(kTitlePrefix + path);
    return true;
}

// A new program keeps only the two lines that DeleteSelectedLines never removes, with ENDE.
// selected.
void ProgramPage::NewProgram()
{
    ListBox1real.lines = {"PROGRAMM", "ENDE."};
    showProgram(1);
    m_interpreter.ResetProgramCounter();
    if (m_frame.setTitle)
        m_frame.setTitle(kTitlePrefix + QStringLiteral("OhneName"));
}

// The dialog is made once and kept, so its folder and chosen filter carry over from one open to
// the next.
QFileDialog* ProgramPage::OpenDialog1()
{
    if (!m_openDialog) {
        m_openDialog = MakeFileDialog(this, QStringLiteral("Programm laden"), ProgramFolder());
        m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
        m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_openDialog->setFileMode(QFileDialog::ExistingFile);
        m_openDialog->setDefaultSuffix(QStringLiteral("brv"));
        m_openDialog->setNameFilters({QStringLiteral("Programme (*.brv)"), QStringLiteral("Arduino-Dateien (*.hex)")});
    }
    return m_openDialog;
}

// The dialog is made once and kept. With DontConfirmOverwrite an existing file is replaced without
// asking; each save proposes "ohnename" again.
QFileDialog* ProgramPage::SaveDialog1()
{
    if (!m_saveDialog) {
        m_saveDialog = MakeFileDialog(this, QStringLiteral("Speichern unter"), ProgramFolder());
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setDefaultSuffix(QStringLiteral("brv"));
        m_saveDialog->setNameFilters({QStringLiteral("Programme (*.brv)")});
        m_saveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return m_saveDialog;
}

// Cancelling leaves the current tab as it is. Otherwise the RUN tab is shown even if loading
// failed, and the folder is remembered only on success.
void ProgramPage::MenuLadenClick()
{
    QFileDialog* dialog = OpenDialog1();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString path = dialog->selectedFiles().constFirst();
    if (LoadProgramFile(path)) {
        showProgram(0);
        RememberProgramFolder(path);
    }
    PageControl2->setCurrentIndex(PageRun);
}

void ProgramPage::MenuSpeichernClick()
{
    QFileDialog* dialog = SaveDialog1();
    dialog->selectFile(QStringLiteral("ohnename"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString path = dialog->selectedFiles().constFirst();
    if (SaveProgramFile(path))
        RememberProgramFolder(path);
}

// Unlike MenuLadenClick, this remembers no folder and, through the frame, brings the program's tab
// to the front.
bool ProgramPage::OpenProgramFile(const QString& path)
{
    if (!LoadProgramFile(path))
        return false;
    showProgram(0);
    if (m_frame.showProgramTab)
        m_frame.showProgramTab();
    return true;
}

void ProgramPage::FormDropFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        OpenProgramFile(paths.constFirst());  // the others are ignored
}

// Return and Enter on either keypad compose just as the OK button does.
void ProgramPage::ComboBox3KeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Button1pClick();
}

void ProgramPage::ListBox1pKeyUp(int key)
{
    // F5 is handled where it is pressed, by the window-wide shortcut; its release does nothing more.
    if (key == Qt::Key_Delete)
        DeleteSelectedLines();
}

// The event always goes on to the base class, so the boxes still see Enter; NoInsert keeps that
// from adding an item. Auto-repeated releases are dropped, so a held Delete deletes only once.
bool ProgramPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched == ListBox1p) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            ListBox1pKeyUp(key->key());
    } else if (event->type() == QEvent::KeyPress && watched != ListBox1p) {
        // A composer list, pick or editable: the key goes on as it is.
        ComboBox3KeyPress(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

int ProgramPage::lineCount() const
{
    return int(ListBox1real.lines.size());
}

// at() requires an index from 0 to lineCount() - 1.
QByteArray ProgramPage::line(int index) const
{
    return ListBox1real.lines.at(index);
}

void ProgramPage::appendOutput(const QString& text)
{
    Memo1p->appendPlainText(text);
}

void ProgramPage::clearOutput()
{
    Memo1p->clear();
}

void ProgramPage::setStatus(const QString& text)
{
    if (m_frame.setStatus)
        m_frame.setStatus(text);
}

// An index without an item is ignored. Marking adds the line to the selection and makes it the
// current row, while unmarking clears only that item.
void ProgramPage::setLineMarked(int index, bool marked)
{
    QListWidgetItem* item = ListBox1p->item(index);
    if (!item)
        return;
    if (marked)
        ListBox1p->setCurrentRow(index, QItemSelectionModel::Select);  // the marked line is the insertion point
    else
        item->setSelected(false);
}

void ProgramPage::pressRecorderButton(Recorder recorder)
{
    if (m_frame.pressRecorderButton)
        m_frame.pressRecorderButton(recorder);
}

// Reads the keyboard's state as it is now, not as the last event reported it.
bool ProgramPage::ctrlKeyDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void ProgramPage::beep()
{
    QApplication::beep();
}

// The page's link is the one its session holds.
InterfaceLink& ProgramPage::link()
{
    return m_session.link();
}
