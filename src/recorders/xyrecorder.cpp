/*
 * Records one input quantity against another as a pen-plotter trace. Setup allocates a fixed point
 * store, and Start resets the count, the bar and the clock. Each timer Tick reads inputs A and B,
 * derives the X and Y raw values for the chosen quantities and moves an XOR-drawn cursor. While
 * recording, it stores the reading as a point if it changed and joins it to the previous one.
 * Repaint redraws the stored lines after a chart paint. The lines are drawn and exported with the
 * scales of the quantities chosen at that moment.
 */
#include "xyrecorder.h"
#include <QTimer>
#include "recordertables.h"
#include "voltsdivisor.h"

XyRecorder::XyRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* xytimer, QObject* parent)
    : Recorder(device, chart, xytimer, parent)
{
    m_fileName = QStringLiteral("XY.txt");
}

void XyRecorder::Setup()
{
    // Every slot is zeroed and the count reset, so Repaint and row see no points until a recording
    // stores some.
    XYPoints.assign(kStoreSize, XYPoint{0, 0});
    XYCount = 0;
    xytimeChange();
}

void XyRecorder::ReleaseStore()
{
    m_timer->stop();
    // Swapping with an empty vector releases the capacity, which clear would keep; Tick then
    // returns at once until Setup runs again.
    std::vector<XYPoint>().swap(XYPoints);
    XYCount = 0;
}

void XyRecorder::setBar(int position)
{
    m_barPosition = position;
    emit barChanged(position);
}

void XyRecorder::Start()
{
    m_fileName = QStringLiteral("XY.txt");
    XYCount = 0;
    m_chart->requestRepaint();
    setBar(0);
    emit barAnimated(false);
    setCaption(kStop);
    m_clock.Start();
    Tick();  // no status text of its own: the tick reports the remaining points
}

void XyRecorder::Stop()
{
    setStatus(QStringLiteral(" XY-Schreiber beendet"));
    setCaption(kStart);
    emit barAnimated(true);
    emit recordingEnded();
    // The timer runs on: the cursor keeps following the inputs while the tab is shown.
}

void XyRecorder::Tick()
{
    if (XYPoints.empty())
        return;
    // The quantity indices are copied once, so x and y use the same choice for the whole tick.
    const int cx = m_cx, cy = m_cy;
    int32_t a = 0, b = 0;
    // The tick is taken before the two reads, so a point's time is that of its first exchange.
    const uint32_t readAt = exchangeTick();
    // On a failed read nothing is drawn and the cursor and last reading stay as they were.
    if (!readAnalog(1, a) || !readAnalog(2, b))
        return;
    const int32_t x = XyQuantityRaw(cx, a, b);
    const int32_t y = XyQuantityRaw(cy, a, b);
    const ChannelScale sx = XyQuantityScale(cx, liveScaleA(), liveScaleB());
    const ChannelScale sy = XyQuantityScale(cy, liveScaleA(), liveScaleB());
    const double xv = sx.value(x), yv = sy.value(y);
    emit liveValues(sx.text(xv), sy.text(yv));

    m_chart->setXorMode(true);
    // Drawing the marker again in XOR at its old place erases it; kNoCursor means a paint already
    // wiped it.
    if (XYCursorX != kNoCursor)
        m_chart->DrawMarker(XYCursorX, XYCursorY);  // XOR again: the previous cursor disappears
    // An unchanged reading stores nothing, so an input that holds still uses no ink.
    if ((xv != m_lastX || yv != m_lastY) && recording()) {
        XYPoints[XYCount] = XYPoint{x, y};
        if (XYCount > 0) {
            const XYPoint& p = XYPoints[XYCount - 1];
            // The joining line is drawn in normal mode so that later XOR cursor moves cannot erase
            // it.
            m_chart->setXorMode(false);
            lookOfSample(XYCount);
            m_chart->DrawLine(sx.value(p.X), sy.value(p.Y), xv, yv);
            m_chart->setSimulatedLook(false);
            m_chart->setXorMode(true);
        }
        // With XYLimit 8191, counts 0 to 8189 advance, the bar falling from 8192 to 3. At count
        // 8190 the point is written to index 8190, still inside the 8196-slot store, but the count
        // stops there and the recording ends.
        if (XYCount < XYLimit - 1) {
            setBar(kBarMax - XYCount);
            m_lastPointMs = m_clock.ElapsedAt(readAt);  // of the counted points only, as read
            if (XYCount == 0)
                m_firstPointMs = m_lastPointMs;
            ++XYCount;
        } else {
            setCaption(kStart);  // out of ink: the recording ends quietly, the bar stays
            emit recordingEnded();
        }
    }
    // The cursor is redrawn at the new reading on every tick, whether or not a point was stored.
    m_chart->DrawMarker(xv, yv);
    m_chart->setXorMode(false);
    XYCursorX = m_lastX = xv;
    XYCursorY = m_lastY = yv;
    if (recording()) {
        setStatus(QStringLiteral(" Verbleibende XY-Messpunkte: ") + QString::number(m_barPosition));
        // The autosave only runs at intervals of a second or more.
        if (m_timer->interval() >= 1000)
            AutoSave();
    }
}

void XyRecorder::Repaint()
{
    const ChannelScale sx = scaleX(), sy = scaleY();
    // Segments join each point to its predecessor, so fewer than two points draw nothing.
    for (int i = 1; i < XYCount; ++i) {
        lookOfSample(i);
        m_chart->DrawLine(sx.value(XYPoints[i - 1].X), sy.value(XYPoints[i - 1].Y), sx.value(XYPoints[i].X),
                          sy.value(XYPoints[i].Y));
    }
    drawLossMarks();
    XYCursorX = kNoCursor;  // the paint wiped the cursor: the next tick must not XOR it back
}

void XyRecorder::drawLossMark(const SimulatedStretches::Stretch& stretch)
{
    // A stretch is marked at the last point stored before it: from 5 marks XYPoints[4]. Only from
    // values from 1 to XYCount have such a point.
    if (stretch.from <= 0 || stretch.from > XYCount)
        return;  // lost before the first point: nothing measured to mark
    const XYPoint& p = XYPoints[stretch.from - 1];
    m_chart->DrawLossPoint(scaleX().value(p.X), scaleY().value(p.Y));
}

void XyRecorder::ComboBoxXYXChange()
{
    // The x range follows the newly chosen quantity on the shown scale A, not the live one.
    const AxisRange axis = XyQuantityAxis(m_cx, shownScaleA());
    m_chart->setXmin(axis.min);
    m_chart->setXmax(axis.max);
}

void XyRecorder::ComboBoxXYYChange()
{
    const AxisRange axis = XyQuantityAxis(m_cy, shownScaleA());
    m_chart->setYmin(axis.min);
    m_chart->setYmax(axis.max);
}

void XyRecorder::xytimeChange()
{
    m_timer->setInterval(XyRateInterval(m_rateIndex));
}

QString XyRecorder::rateText() const
{
    // Passes the stored point count and the milliseconds between the first and last counted point.
    return XyRateText(XYCount, m_lastPointMs - m_firstPointMs);
}

QStringList XyRecorder::row(int i) const
{
    // The raw values are converted with the quantities chosen now, so changing a list changes the
    // exported numbers.
    return {ExportNumber(scaleX().value(XYPoints[i].X)), ExportNumber(scaleY().value(XYPoints[i].Y))};
}
