#pragma once
#include <QList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;
class QFrame;
class InterfaceLink;
class Session;
class TAnal;
class TShape;

// The tab "&Ein-/Ausgänge": meters of the analog inputs and output, input lamps, output toggles,
// the analog-output slider, the port list with connect and disconnect, and the polling cycle.
class IoPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel needs of the main window.
    struct Frame {
        QTimer* timer2 = nullptr;                              // the polling timer
        std::function<void(const QString&)> setStatus;         // replaces the status line text
        std::function<void(const QString&)> setStatusReason;   // why the port failed, beside the status text
        std::function<void(int)> setWindowWidth;               // width of the main window
        std::function<bool()> ctrlHeld;                        // state of the Ctrl key
        std::function<void(const QString&)> showMessage;       // modal message box
    };

    // Polls, writes and connects `session`'s device; its voltage switch sets the session's scale.
    IoPanel(Session& session, const Frame& frame, QWidget* parent = nullptr);

    // Creates and sets up the three meters, each completely before the next.
    void CreateMeters();

    // Handlers.
    void Timer2Timer();
    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    void ListBox1SelectionChange();
    void NoHardClick();
    uint8_t ToggleBoxGet() const;
    void ToggleBoxSet();
    void ToggleBoxClick(QPushButton* sender);
    void TrackBarDACChange();
    void TrackBarDACMouseWheel(int angleDelta);
    void AnalClick();
    void CheckBox2Change();
    void CheckBoxNeedleChange();
    void CheckBoxAUTOChange();
    void CheckBoxX10Change();
    void LabelINMouseEnter();
    void LabelOUTMouseEnter();
    void MenuItemXClick();

    // The window width with the analog-output section hidden.
    int NarrowWidth() const;
    bool measurementsStopped() const;
    // Whether a polling tick reads A and B (it always reads the inputs). Always on while this tab
    // is shown; the window switches it off while the tick polls for the projector view on another
    // tab and another reader (the X-Y cursor) keeps A and B up to date.
    void setReadsAnalog(bool on) { m_readsAnalog = on; }
    bool readsAnalog() const { return m_readsAnalog; }

    // Controls, reachable for the window and for tests.
    QFrame *Panel1, *Panel2, *Panel3, *PanelIN, *PanelOUT, *PanelAOUT;
    TAnal *Anal1 = nullptr, *Anal2 = nullptr, *Anal3 = nullptr;
    QLabel *LabelE1, *LabelE2, *Label6, *Label7, *LabelIN, *LabelOUT, *Label13, *Label5, *Label8, *LabelSeriell;
    QList<TShape*> lamps;             // bit 0 .. bit 7 (Shape2 .. Shape9)
    QList<QPushButton*> toggles;      // in component order: ToggleBox7 .. ToggleBox0
    QCheckBox *CheckBox2, *CheckBoxNeedle, *CheckBoxAUTO, *CheckBoxX10;
    QSlider* TrackBarDAC;
    QPushButton *NoHard, *Button1;
    QListWidget* ListBoxCOM;
    QStringList ListBox2;             // the invisible sorted list of the last scan
    TShape* Shape1;

signals:
    // The voltage mode changed (true: 3.3 V); the recorders rescale their charts.
    void voltageModeChanged(bool mode3V3);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAnal* createMeter(QFrame* panel, const QString& caption);
    void setToggleFont(QPushButton* toggle);

    Session& m_session;
    InterfaceLink& m_link;  // the session's
    Frame m_frame;
    bool m_syncingToggles = false;
    bool m_readsAnalog = true;
};
