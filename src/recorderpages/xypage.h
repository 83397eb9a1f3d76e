#pragma once
#include <optional>
#include "recorderpage.h"
#include "xyrecorder.h"

class QComboBox;
class QLabel;
class QProgressBar;

// The tab "&XY-Schreiber": the X-Y recorder's chart, its control bar and its handlers.
class XyPage : public RecorderPage {
    Q_OBJECT
public:
    XyPage(Session& session, const Frame& frame, QWidget* parent = nullptr);

    // Start-up set-up: the chart xyDiagram (when the page is built), the timer's interval from
    // the rate ("Mittel"), the point store with no points.
    void Setup();
    void ReleaseStore();
    // The I/O panel's voltage mode changed: both axes of the scale shown (Recorder::shownScaleA),
    // up to 3.5 V on the 3.3-V scale or 5 V; kept for the chart while the page is not built.
    void setVoltageMode(bool mode3V3);

    // Handlers. ButtonXYClick is also the click of a Schreibe statement naming XY-SCHREIBER.
    void ButtonXYClick();
    void xytimerTimer();
    void ComboBoxXYXChange();
    void ComboBoxXYYChange();
    void xytimeChange();
    void XYDiagramPainted();
    void Label51Click();
    void xyASbitmapClick();

    Recorder* recorder() const override { return m_recorder; }
    XyRecorder* xyRecorder() const { return m_recorder; }
    bool recording() const { return m_recorder->recording(); }

    TDiagramm* xyDiagram = nullptr;
    QComboBox *ComboBoxXYX = nullptr, *ComboBoxXYY = nullptr, *xytime = nullptr;
    QLabel *LabelX = nullptr, *LabelY = nullptr;
    QProgressBar* xybar = nullptr;

signals:
    // The Start/Stop button was clicked (the window then decides whether xytimer runs).
    void clicked();
    // Another rate was chosen: the cursor reads at another interval.
    void rateChanged();

protected:
    void buildControls() override;
    void setupChart() override;

private:
    void setBarAnimated(bool on);

    XyRecorder* m_recorder;
    std::optional<bool> m_mode3V3;
};
