#pragma once
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include "diagrammchart.h"
#include "measurementexport.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolButton;
class ChartOverlay;
class EvaluationOverlay;
class ReadoutSource;
class Recorder;
class Session;

// Tells the right Shift key from the left one by the native key of each press and release, for
// the whole application (Qt's modifiers do not say which Shift key is held).
class RightShiftKey : public QObject {
public:
    static void install();     // once, on the application object
    static bool held();
    // True when a key event's native key is the right Shift key (X11 keysym, Windows scan code).
    static bool isRightShift(quint32 nativeVirtualKey, quint32 nativeScanCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// ChooseSaveFolder: the folder dialog, then the save folder shown in a message box.
void ChooseSaveFolder(QWidget* parent);

// What a recorder's tab has in common: the chart panel with the hidden string grid in the same
// place, the control bar below a splitter, the Start/Stop button, the export button and the
// chart's pop-up menu, and the text and picture exports.
//
// The recorder (model, store, settings) exists from the start. The page's widgets are built when
// the page is first shown or when something needs them (a handler, a test), whichever comes first,
// always through ensureBuilt(); until then only the empty panel, bar and splitter exist, which
// give the page the same minimum size and size hint as a built one.
class RecorderPage : public QWidget {
    Q_OBJECT
public:
    // What a page needs of the main window.
    struct Frame {
        QTimer* timer = nullptr;                           // the recorder's timer
        std::function<void(const QString&)> setStatus;     // replaces the status line text
        std::function<void()> noHardClick;                 // the disconnect after a failed read
        std::function<bool()> ctrlHeld;                    // default: the keyboard's Ctrl state
        std::function<bool()> rightShiftHeld;              // default: RightShiftKey::held
        std::function<void(QWidget*)> chooseSaveFolder;    // default: ChooseSaveFolder
        // The file for "Messungen speichern …" (save) or "Messungen öffnen …"; empty: cancelled.
        // The window hands in the program's own dialog; default: the toolkit's plain one.
        std::function<QString(QWidget*, bool save)> chooseRunsFile;
    };

    ~RecorderPage() override;

    // Builds the controls, the table, the menu and (once set up) the chart, if not done yet.
    void ensureBuilt();
    bool isBuilt() const { return m_built; }
    void setVisible(bool visible) override;

    // All accessors of widgets return null until the page is built.
    TDiagramm* chart() const { return m_chartAdapter.chart(); }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* startButton() const { return m_startButton; }
    QToolButton* exportButton() const { return m_exportButton; }
    QMenu* menu() const { return m_menu; }
    QAction* textAction() const { return m_textAction; }
    QAction* pictureAction() const { return m_pictureAction; }
    virtual Recorder* recorder() const = 0;
    // The readout, markers and zoom over the chart (none before the chart is created).
    ChartOverlay* overlay() const { return m_overlay; }
    // Statistics, slope, area and fitted curves over the chart (Y-t and X-Y only; none before
    // the chart is created).
    EvaluationOverlay* evaluation() const { return m_evaluation; }
    // The last recording's rate text in the chart's corner (none before the chart is created).
    QLabel* rateLabel() const { return m_rateLabel; }

protected:
    // Creates the empty chart panel (named `panel`) and the control bar below a splitter.
    // The page's recorder works with `session`'s device.
    RecorderPage(Session& session, const Frame& frame, const QString& panel, int barHeight, QWidget* parent);
    // The export button's icon is loaded when the page is first shown: the style's icons cost
    // more at start than all the rest of the page.
    void showEvent(QShowEvent* event) override;

    // The page's own part of ensureBuilt: buildFrame, its controls on m_bar set from the
    // recorder's settings, their connections.
    virtual void buildControls() = 0;
    // The page's chart with its start-up axes (createChart).
    virtual void setupChart() = 0;
    // Start-up: the chart is created now if the page is built, else when it is built.
    void setupChartWhenBuilt();
    // From each paint of the chart, before the recorder redraws its store (the earlier runs).
    virtual void paintBeneath() {}

    // Fills the chart panel with the table, the control bar with the Start/Stop and export
    // buttons, and creates the pop-up menu; `prefix` names them ("yt", "xy", "dd"). The page then
    // places its own controls on m_bar.
    void buildFrame(const QString& prefix);
    // Creates the chart in the chart panel, wired to the recorder's repaint, with the overlay
    // that reads values off it from `readout`.
    TDiagramm* createChart(const QString& name, std::unique_ptr<ReadoutSource> readout);
    // The chart's evaluation: the submenu "Auswertung" below the pop-up menu's items and a
    // separator, and F9 opening it while the page is shown. Results go when a recording starts.
    void enableEvaluation();
    // The recorder's status and lost connection reach the window from the start; its caption and
    // table reach the controls once they are built.
    void connectRecorder();
    void connectControls();

    // The Start/Stop button: Ctrl chooses the save folder and does nothing else.
    void startStopClick();
    // The export button or the pop-up's text item: Ctrl copies the picture instead; otherwise
    // the table is filled and copied as text and HTML; right Shift swaps table and chart.
    void textExportClick();
    void pictureClick();
    void fillGrid(const ExportRows& rows);

    Session& m_session;
    Frame m_frame;
    DiagrammChart m_chartAdapter;
    QFrame* m_chartPanel = nullptr;
    QFrame* m_bar = nullptr;
    QSplitter* m_splitter = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_startButton = nullptr;
    QToolButton* m_exportButton = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_textAction = nullptr;
    QAction* m_pictureAction = nullptr;
    ChartOverlay* m_overlay = nullptr;
    EvaluationOverlay* m_evaluation = nullptr;
    QLabel* m_rateLabel = nullptr;

private:
    bool m_built = false;
    bool m_setUp = false;
};
