#pragma once
#include <optional>
#include "recorderpage.h"
#include "runsview.h"
#include "ytrecorder.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The tab "T&Y-Schreiber": the Y-t recorder's chart, its control bar and its handlers.
class YtPage : public RecorderPage {
    Q_OBJECT
public:
    YtPage(Session& session, const Frame& frame, QWidget* parent = nullptr);

    // Start-up set-up: the chart ytDiagram (when the page is built), the timer off, the
    // stopwatch started, the sample store.
    void Setup();
    void ReleaseStore();
    // The I/O panel's voltage mode changed: the y axis of the scale shown (Recorder::shownScaleA),
    // up to 3.5 V on the 3.3-V scale or 5 V; kept for the chart while the page is not built.
    void setVoltageMode(bool mode3V3);

    // Handlers. ButtonYTClick is also the click of a Schreibe statement naming TY-SCHREIBER.
    void ButtonYTClick();
    void YTtimerTimer();
    void TimeytChange();
    void ytchannelChange();
    void YTDiagramPainted();
    void KopierenalsText1Click();
    void ytASbitmapClick();

    Recorder* recorder() const override { return m_recorder; }
    YtRecorder* ytRecorder() const { return m_recorder; }
    // The recordings kept in this session, and the trigger and runs controls (once the chart exists).
    KeptRuns* keptRuns() const { return m_runs; }
    RunsAndTrigger* runsAndTrigger() const { return m_runsAndTrigger; }

    TDiagramm* ytDiagram = nullptr;
    QComboBox* Timeyt = nullptr;
    QComboBox* ytchannel = nullptr;
    QCheckBox* ytdauer = nullptr;
    QLabel *LabelYTA = nullptr, *LabelYTB = nullptr, *LabelYTC = nullptr;

protected:
    void buildControls() override;
    void setupChart() override;
    void paintBeneath() override;

private:
    YtRecorder* m_recorder;
    KeptRuns* m_runs;
    RunsAndTrigger* m_runsAndTrigger = nullptr;
    std::optional<bool> m_mode3V3;
};
