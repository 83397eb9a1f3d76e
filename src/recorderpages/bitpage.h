#pragma once
#include "bitrecorder.h"
#include "recorderpage.h"
#include "runsview.h"

class QCheckBox;
class QComboBox;

// The tab "&Bit-Schreiber": the bit recorder's chart, its control bar and its handlers.
class BitPage : public RecorderPage {
    Q_OBJECT
public:
    BitPage(Session& session, const Frame& frame, QWidget* parent = nullptr);

    // Start-up set-up: the chart ddDiagram (when the page is built), the sample store.
    void Setup();
    void ReleaseStore();

    // Handlers. ButtonDDClick is also the click of a Schreibe statement naming BIT-SCHREIBER.
    void ButtonDDClick();
    void DDTimerTimer();
    void ddtimeChange();
    void DDDiagramPainted();
    void KopierenalsText2Click();
    void ddASbitmapClick();

    Recorder* recorder() const override { return m_recorder; }
    BitRecorder* bitRecorder() const { return m_recorder; }
    KeptRuns* keptRuns() const { return m_runs; }
    RunsAndTrigger* runsAndTrigger() const { return m_runsAndTrigger; }

    TDiagramm* ddDiagram = nullptr;
    QComboBox* ddtime = nullptr;
    QCheckBox* bitdauer = nullptr;

protected:
    void buildControls() override;
    void setupChart() override;
    void paintBeneath() override;

private:
    BitRecorder* m_recorder;
    KeptRuns* m_runs;
    RunsAndTrigger* m_runsAndTrigger = nullptr;
};
