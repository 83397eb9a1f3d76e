#pragma once
#include <QMainWindow>
#include <QStringList>
#include "programhost.h"
#include "projectorpolling.h"

class QAction;
class QLabel;
class ConnectionIndicator;
class StatusLine;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class BitPage;
class ClassView;
class ClassViewSource;
class ClassViewWindow;
class IoPanel;
class ProgramPage;
class ProjectorView;
class Session;
class StartPage;
class XyPage;
class YtPage;

// The main window: six tabs above a one-field status line. It builds the frame, owns the timers
// and connects them to the pages' handlers.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `session` is the device and its state, which the window's pages and views work with; it
    // outlives the window. `arguments` are the command-line arguments after the program name.
    explicit TForm1(Session& session, const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Replaces the status text; a reason shown beside it is dropped.
    void SetStatus(const QString& text);
    // Why the last connect could not open its port, shown as the status line's tooltip (empty: none).
    void SetStatusReason(const QString& reason);
    QString StatusText() const;

    void FormCreate();
    void FormDestroy();
    void PageControl1Change();

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6;
    StartPage* startPage;
    IoPanel* ioPanel;
    ProgramPage* programPage;
    YtPage* ytPage;    // TabSheet3
    XyPage* xyPage;    // TabSheet4
    BitPage* bitPage;  // TabSheet5
    StatusLine* StatusBar1;
    ConnectionIndicator* Indicator;  // beside the status line: simulated, connected or lost
    QTimer *TimerCOM, *Timer2, *YTtimer, *xytimer, *DDTimer, *TimerRun, *TimerScroll;
    QAction* MenuItemX;  // hidden command "Erweitert", Ctrl+Shift+X
    QMenu* MenuItem2;    // main-menu entry "Programm-&Menü", shown only on request
    QAction* ActionProjector;      // F11 on every tab: the projector view on or off
    QToolButton* ButtonProjector;  // the same beside the status line, with a hint
    QAction* ActionClassView;      // "Klassenansicht": its small window
    QToolButton* ButtonClassView;  // beside the projector view's button

    // The projector view ("Großanzeige"), made when it is first opened.
    void toggleProjectorView();
    bool projectorOpen() const;
    ProjectorView* projectorView() const { return m_projector; }
    // The class view: the students' browsers show the live values and the last recording. Off
    // until switched on in its window (made when first opened).
    ClassView* classView() const { return m_classView; }
    void showClassViewWindow();
    ClassViewWindow* classViewWindow() const { return m_classWindow; }

    Session& session() const { return m_session; }

    // What decides whether Timer2 polls, as it stands now.
    PollingSituation pollingSituation() const;

    // A program line "Schreibe ...-Schreiber" acts as one click on that recorder's Start/Stop button.
    void pressRecorderButton(ProgramHost::Recorder recorder);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setProgramMenuVisible(bool visible);
    QTimer* makeTimer(const char* name, int interval, bool running);
    void setWindowWidth(int width);
    // xytimer runs while the X-Y tab is shown or an X-Y recording runs.
    void switchXyTimer();
    // Keeps the connection state informed (disconnect, voltage scale, port list) and shows the
    // recorders' sample rate at their end.
    void connectConnectionState();
    void connectionStateChanged();
    // Timer2 on or off, and what it reads, by the polling rule.
    void applyPolling();
    // The same while the projector view exists; called whenever a part of the rule changes.
    void updatePolling();

    Session& m_session;
    QStringList m_arguments;
    bool m_destroyed = false;
    bool m_portBackSelected = false;  // the returned port has been selected in the port list
    ProjectorView* m_projector = nullptr;
    ClassViewSource* m_classSource = nullptr;
    ClassView* m_classView = nullptr;
    ClassViewWindow* m_classWindow = nullptr;
};
