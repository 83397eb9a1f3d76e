#pragma once
#include <QList>
#include <QWidget>
#include <functional>
#include "composer.h"
#include "interpreter.h"
#include "programhost.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class Session;

// The tab "&Programm": the program list over the hidden program text, the statement composer, the
// "RUN" page with the runner's controls and output window, the program menus and program files.
// It is the interpreter's window (ProgramHost).
class ProgramPage : public QWidget, public ProgramHost {
    Q_OBJECT
public:
    // What the page needs of the main window.
    struct Frame {
        QTimer* timerRun = nullptr;                           // the step timer
        std::function<void(const QString&)> setStatus;        // replaces the status line text
        std::function<void(const QString&)> setTitle;         // window title
        std::function<void()> showProgramTab;                 // brings this tab to the front
        std::function<void(bool)> setMenuVisible;             // the main-menu entry "Programm-&Menü"
        std::function<void(Recorder)> pressRecorderButton;    // one click on a recorder's Start/Stop
        std::function<void(const QString&)> showError;        // modal message box
        // The statement pages get their lists when first shown instead of at once (the window's
        // start); they start with the same values either way.
        bool composerWhenShown = false;
        QString tabSheet;  // the window's style of tabs, which the composer's tabs share
    };

    // Programs run on `session`'s device.
    ProgramPage(Session& session, const Frame& frame, QWidget* parent = nullptr);

    // Start-up: the composer's lists at their first entries, the initial program.
    void SetUpComposerLists();
    void SetInitialProgram();

    // Composer and editor.
    void Button1pClick();
    void RefreshProgramView();
    void LoadLineIntoComposer();
    void DeleteSelectedLines();
    void ListBox1pDblClick() { LoadLineIntoComposer(); }
    void ListBox1pKeyUp(int key);
    void ComboBox3KeyPress(int key);  // Enter in any composer list
    void MenuItem1Click() { DeleteSelectedLines(); }
    void MenuItemRUNClick();
    void CheckBox2pChange();
    void CheckBoxMenuChange();
    void Slider1Change();

    // Runner.
    void ButtonRUNClick();
    void TimerRunTimer();
    bool isRunning() const;

    // Program files.
    bool LoadProgramFile(const QString& path);
    bool SaveProgramFile(const QString& path);
    void NewProgram();
    void MenuLadenClick();
    void MenuSpeichernClick();
    void MenuClearClick() { NewProgram(); }
    // A program file dropped onto the window, or named on the command line: loaded and shown.
    bool OpenProgramFile(const QString& path);
    void FormDropFiles(const QStringList& paths);

    // The program text and the selection of the visible list, one line each.
    ProgramText ListBox1real;
    const Interpreter& interpreter() const { return m_interpreter; }

    // Controls, reachable for the window and for tests.
    QListWidget* ListBox1p;
    QTabWidget *PageControl2, *PageControl3 = nullptr, *PageControl4 = nullptr;
    QList<QPushButton*> okButtons;
    QPushButton* ButtonRUN;
    QCheckBox *CheckBox2p, *CheckBoxMenu;
    QSlider* Slider1;
    QPlainTextEdit* Memo1p;
    QMenu* PopupMenu1;
    // The entries of the main-menu entry "Programm-&Menü", in order, separators included.
    QList<QAction*> mainMenuActions;
    QAction *MenuZeileLoeschen, *MenuLaden, *MenuSpeichern, *MenuClear, *MenuStartStop;
    // The file dialogs, made when first used.
    QFileDialog* OpenDialog1();
    QFileDialog* SaveDialog1();

    // The lists of a composer or condition page, in tag order (none while the page is not built).
    QList<QComboBox*> listsOf(QTabWidget* pages, int page) const;

    // ProgramHost.
    int lineCount() const override;
    QByteArray line(int index) const override;
    void appendOutput(const QString& text) override;
    void clearOutput() override;
    void setStatus(const QString& text) override;
    void setLineMarked(int index, bool marked) override;
    void pressRecorderButton(Recorder recorder) override;
    bool ctrlKeyDown() const override;
    void beep() override;
    InterfaceLink& link() override;

signals:
    // A program started or ended (the RUN button's caption changed).
    void runningChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRunPage();
    // Puts the lists of statement page `index` on its page, with the condition pages of a block.
    void buildComposerPage(int index);
    QString composerTabSheet() const;
    // Fills `w` with a page's texts and lists, and an OK button if `withOk` (returned).
    QPushButton* buildPage(QWidget* w, const ComposerPage& page, bool withOk, QList<QComboBox*>& lists);
    // The lists of a built statement page, and of its condition pages, at their first entries.
    void setStartValues(int index);
    QTabWidget* buildConditionPages(const QList<ComposerPage>& pages, const char* name,
                                    QList<QList<QComboBox*>>& lists);
    void buildMenus();
    QString fieldText(const QList<QComboBox*>& lists, int tag) const;
    void selectOnly(int row);
    void showProgram(int currentRow);

    Session& m_session;
    Frame m_frame;
    Interpreter m_interpreter;
    QList<QList<QComboBox*>> m_statementLists, m_loopLists, m_branchLists;
    QList<bool> m_pageBuilt;       // per statement page
    bool m_composerSetUp = false;  // SetUpComposerLists ran: pages built later start at their first entries
    QFileDialog* m_openDialog = nullptr;
    QFileDialog* m_saveDialog = nullptr;
};
