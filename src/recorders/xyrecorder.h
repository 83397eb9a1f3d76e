#pragma once
#include <vector>
#include "recorder.h"
#include "recordertables.h"

// The X-Y recorder: one input quantity against another, like a pen plotter. Every tick moves the
// cursor diamond (drawn in XOR) to the reading; while recording, every changed reading is stored
// and joined to the previous point. The "ink" lasts for 8190 points.
class XyRecorder : public Recorder {
    Q_OBJECT
public:
    struct XYPoint {
        int32_t X;  // raw value of the x quantity
        int32_t Y;
    };
    static constexpr int kStoreSize = 8196;
    static constexpr int XYLimit = 8191;   // XYCount stops at XYLimit - 1
    static constexpr int kBarMax = 8192;
    static constexpr double kNoCursor = -1234.0;

    XyRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* xytimer, QObject* parent = nullptr);

    void Setup();  // the point store allocated, no points
    void ReleaseStore();

    void setQuantityX(int index) { m_cx = index; }  // ComboBoxXYX
    int quantityX() const { return m_cx; }
    void setQuantityY(int index) { m_cy = index; }  // ComboBoxXYY
    int quantityY() const { return m_cy; }
    // What the x and y values of the current or last recording mean, for the quantities
    // chosen now.
    ChannelScale scaleX() const { return XyQuantityScale(m_cx, scaleA(), scaleB()); }
    ChannelScale scaleY() const { return XyQuantityScale(m_cy, scaleA(), scaleB()); }
    void setRateIndex(int index) { m_rateIndex = index; }  // xytime
    int rateIndex() const { return m_rateIndex; }

    void Tick() override;     // xytimerTimer
    void Repaint() override;  // XYDiagramPainted
    void ComboBoxXYXChange();
    void ComboBoxXYYChange();
    void xytimeChange();      // the timer interval from the rate table

    int count() const override { return XYCount; }
    QStringList row(int i) const override;
    const std::vector<XYPoint>& points() const { return XYPoints; }
    int barPosition() const { return m_barPosition; }
    // "350 Messpunkte in 12,4 s": the stored points and the time from the first to the last.
    QString rateText() const override;
    bool cursorShown() const { return XYCursorX != kNoCursor; }

signals:
    void liveValues(const QString& x, const QString& y);  // LabelX, LabelY
    void barChanged(int position);                        // xybar's position
    void barAnimated(bool on);                            // marquee while idle

private:
    void Start() override;
    void Stop() override;
    void drawLossMark(const SimulatedStretches::Stretch& stretch) override;
    void setBar(int position);

    std::vector<XYPoint> XYPoints;
    int XYCount = 0;
    double XYCursorX = kNoCursor;  // where the cursor is drawn; kNoCursor after a paint wiped it
    double XYCursorY = kNoCursor;
    // The reading of the previous tick, which a new point must differ from. A paint forgets the
    // drawn cursor but not this: wiping the picture is no movement of the inputs.
    double m_lastX = kNoCursor;
    double m_lastY = kNoCursor;
    int m_cx = 0;
    int m_cy = 1;
    int m_rateIndex = 2;
    int m_barPosition = kBarMax;
    StopWatch m_clock;          // restarted at each start of a recording
    int32_t m_firstPointMs = 0;  // on m_clock
    int32_t m_lastPointMs = 0;
};
