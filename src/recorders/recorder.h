#pragma once
#include <QObject>
#include <QString>
#include "channelscale.h"
#include "measurementexport.h"
#include "recorderframe.h"
#include "simulatedstretches.h"
#include "stopwatch.h"
#include "trigger.h"

class ConnectionState;
class InterfaceLink;
class QTimer;
class VoltageScale;

// What the three recorders share: the Start/Stop state (the button's caption), the chart, the
// timer, the link, the file name and the export. Each recorder adds its store, tick and repaint.
// It reads through the session's link `device` (or a scripted RecorderLink), marks the losses its
// connection state reports and divides by its voltage scale.
class Recorder : public QObject {
    Q_OBJECT
public:
    static const QString kStart;  // "&Start": idle
    static const QString kStop;   // "&Stop": recording

    Recorder(InterfaceLink& device, RecorderChart* chart, QTimer* timer, QObject* parent = nullptr);

    void setLink(const RecorderLink& link) { m_link = link; }
    QTimer* timer() const { return m_timer; }

    // The Start/Stop button's caption is the recorder's state.
    QString caption() const { return m_caption; }
    bool recording() const { return m_caption != kStart; }

    // One click on the Start/Stop button (without Ctrl): start when idle, else stop.
    void Click();
    // Started and waiting for a trigger: the store still holds the previous recording.
    virtual bool waiting() const { return false; }
    virtual void Tick() = 0;
    virtual void Repaint() = 0;

    // Counted samples or points; exports cover indices 0 to count - 1.
    virtual int count() const = 0;
    // The cells of the text layout for counted sample i.
    virtual QStringList row(int i) const = 0;
    // All rows, for the table; the text is built line by line, so that an auto-save of a large
    // store does not hold every cell as a string of its own at once.
    ExportRows rows() const;
    QString exportText() const;
    QString fileName() const { return m_fileName; }

    // The timer's save: with samples and a save folder, rewrites the recorder's file with all
    // samples so far; a failed write shows " Datei-Fehler!" and the recording goes on. The key
    // state plays no part: a save started by a timer always saves. False only when it failed.
    bool AutoSave();

    // How many values the last recording took and how fast, shown beside its chart until the
    // next recording starts; empty without values.
    virtual QString rateText() const = 0;

    // The stretches of the current or last recording that hold simulated values because the
    // device was lost while it ran (a failed read of its own, or of the polling or a program).
    const SimulatedStretches& simulatedStretches() const { return m_simulated; }

    // What inputs A and B meant when the current or last recording started. Its chart, axes,
    // readout, export and auto-save take their values from these, so a finished recording stays
    // as it was measured when the voltage switch changes afterwards.
    const ChannelScale& scaleA() const { return m_scaleA; }
    const ChannelScale& scaleB() const { return m_scaleB; }
    // The scales the chart's axes show: the recording's while the store holds one, so that axes
    // and curve agree after the voltage switch; the ones in force while it holds none.
    ChannelScale shownScaleA() const;
    ChannelScale shownScaleB() const;

signals:
    void statusChanged(const QString& text);
    void captionChanged(const QString& caption);
    // A read got no reply: the owner runs the disconnect handling (NoHardClick).
    void connectionLost();
    // A recording ended (stop, span end, point limit), before a continuous recording restarts.
    void recordingEnded();
    // An auto-save filled the export table anew.
    void tableFilled();
    // A new recording's store took other scales than the last one's: the axes follow.
    void scalesChanged();

protected:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // True when a start overwrites the store at once; a triggered start leaves it until it fires.
    virtual bool startsAtOnce() const { return true; }
    // A new recording's store: the input scales in force now, no simulated stretch yet, or one
    // from its first sample when it starts while the device is lost (or was lost while it waited
    // for its trigger).
    void beginStore(bool lostBefore = false);
    void setCaption(const QString& caption);
    void setStatus(const QString& text) { emit statusChanged(text); }
    // Reads with the disconnect handling: a negative result emits connectionLost.
    bool readAnalog(int32_t channel, int32_t& value);
    bool readInputs(int32_t& value);
    // The moment of the exchange that follows at once: its command goes out now and the device
    // takes its value when the command arrives. The reply may come late on a busy machine (the
    // link pauses before it reads), so a time taken after the read would be later than the value.
    static uint32_t exchangeTick() { return TickCount(); }

    // Index at which the next sample or point is stored.
    virtual int nextIndex() const { return count(); }
    // The recording's clock in ms, for the moment of a loss; 0 without one.
    virtual int32_t recordingTimeMs() const { return 0; }
    // Draws the moment of a loss on the chart (at once and from Repaint); nothing by default.
    virtual void drawLossMark(const SimulatedStretches::Stretch& stretch) { (void)stretch; }
    // Repaint helper: the loss marks of all stretches, after the curves.
    void drawLossMarks();
    // Sets the chart's simulated look for the line that ends at sample `index`.
    void lookOfSample(int index) { m_chart->setSimulatedLook(m_simulated.simulated(index)); }
    // The scales for values read now: the recording's while one runs, else the ones in force.
    ChannelScale liveScaleA() const;
    ChannelScale liveScaleB() const;

    RecorderChart* m_chart;
    QTimer* m_timer;
    RecorderLink m_link;
    const ConnectionState& m_connection;
    const VoltageScale& m_scale;
    QString m_caption;
    QString m_fileName;
    SimulatedStretches m_simulated;
    bool m_lostWhileWaiting = false;

private:
    ChannelScale m_scaleA, m_scaleB;
    void markLoss();
    void connectionStateChanged();
};

// The Y-t and bit recorders: a span of the time-span table, a sample limit, continuous mode
// with time-stamped file names, a stopwatch of their own restarted at each first sample.
class SpanRecorder : public Recorder {
    Q_OBJECT
public:
    SpanRecorder(const QString& prefix, InterfaceLink& device, RecorderChart* chart, QTimer* timer,
                 QObject* parent = nullptr);

    // The list and check box settings, read at start and on every tick.
    void setSpanIndex(int index) { m_spanIndex = index; }
    int spanIndex() const { return m_spanIndex; }
    void setContinuous(bool on) { m_continuous = on; }
    bool continuous() const { return m_continuous; }
    // What starts the next recording (read at each start); "sofort" by default.
    void setTrigger(const TriggerSetting& trigger) { m_trigger = trigger; }
    const TriggerSetting& trigger() const { return m_trigger; }

    bool waiting() const override { return m_waiting; }
    // The moment the trigger fired, in ms on the current recording's clock (counted from its
    // first stored sample); -1 for a recording that started at once.
    int32_t triggerTimeMs() const { return m_triggerMs; }

    int count() const override { return m_count; }
    int points() const { return m_points; }
    int span() const { return m_spanMs; }

    // "500 Messwerte, mittlerer Abstand 20 ms, größte Lücke 1020 ms": the counted samples of the
    // last recording, their mean interval (beyond the span's on a slow device) and largest gap.
    QString rateText() const override;

signals:
    // Waiting for the trigger began or ended (it fired, or the wait was stopped).
    void waitingChanged(bool waiting);
    // A sample taken while waiting: its time on the wait's clock (s) and the watched value (the
    // trigger's input in volts; the input byte on the bit recorder).
    void waitSample(double seconds, double value);
    // A new recording's store begins (at once, or when the trigger fired): the last one is gone.
    void storeStarted();

protected:
    bool startsAtOnce() const override { return m_trigger.immediate(); }
    // Time of stored sample i in ms.
    virtual int32_t sampleTimeAt(int i) const = 0;
    int32_t recordingTimeMs() const override;
    void drawLossMark(const SimulatedStretches::Stretch& stretch) override;
    // Start steps shared by both: file name, count, limit and span, repaint request, interval.
    void beginRecording();
    // Time of a new sample whose read began at `readAt` (exchangeTick): the stopwatch restarts
    // at the first one, so that the first sample is at 0.
    int32_t sampleTime(uint32_t readAt);
    // Time of a sample taken while waiting, on the wait's clock.
    int32_t waitTime(uint32_t readAt) const { return m_stopWatch.ElapsedAt(readAt); }
    // The recording's clock: ms since its first stored sample.
    int32_t clockMs() const { return m_stopWatch.Elapsed() - m_clockOffsetMs; }
    // A triggered start: the timer runs at the span's interval, the store stays as it is.
    // Returns the pre-trigger: the samples of so many ms before the trigger, at most so many.
    struct PreTrigger {
        int samples;
        int32_t ms;
    };
    PreTrigger beginWait();
    // The trigger fired: `stored` samples (the pre-trigger's and the trigger's, taken at the
    // wait's times from `originMs` to `triggerMs`) become the store's first ones, the trigger's at
    // index stored - 1; the recording's clock counts from `originMs`.
    void endWait(int stored, int32_t originMs, int32_t triggerMs);
    // Stop while waiting: the wait ends, the previous recording stays. False when not waiting.
    bool stopWait();
    // After a sample: limit and span re-read from the list; the sample is counted while both
    // allow it (the span by the sample's own time), otherwise the recording ends (and restarts
    // in continuous mode). Then, at intervals of a second or more, the auto-save.
    void countOrEnd();

    QString m_prefix;  // "TY" or "DD"
    int m_spanIndex = 3;
    bool m_continuous = false;
    int m_count = 0;
    int m_points = 0;
    int m_spanMs = 0;
    StopWatch m_stopWatch;
    TriggerSetting m_trigger;
    bool m_waiting = false;
    int32_t m_triggerMs = -1;
    int32_t m_clockOffsetMs = 0;  // the stopwatch's time of the first stored sample
};
