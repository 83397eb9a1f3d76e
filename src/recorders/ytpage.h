#pragma once
#include "recorderpage.h"
#include "ytrecorder.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The tab "T&Y-Schreiber": the Y-t recorder's chart, its control bar and its handlers.
class YtPage : public RecorderPage {
    Q_OBJECT
public:
    YtPage(const Frame& frame, QWidget* parent = nullptr);

    // Start-up set-up: the chart ytDiagram, the timer off, the stopwatch started, the span list
    // at " 10 Sekunden", the sample store.
    void Setup();
    void ReleaseStore();
    // The I/O panel's voltage mode: the y axis up to 3.5 V (3.3-V mode) or 5 V.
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

    TDiagramm* ytDiagram = nullptr;
    QComboBox* Timeyt;
    QComboBox* ytchannel;
    QCheckBox* ytdauer;
    QLabel *LabelYTA, *LabelYTB, *LabelYTC;

private:
    YtRecorder* m_recorder;
};
