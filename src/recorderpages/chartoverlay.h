#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>
#include "chartreadout.h"

class TDiagramm;

// Reading values off a recorder's chart, drawn over the chart's finished picture and never into
// it (so the sample store, the exports and the copied picture stay as they are):
// - the readout: the stored sample nearest to the mouse over the plot, with its values in a
//   label beside the pointer;
// - two markers: a left click sets marker 1, the next marker 2, the third starts again; between
//   the two, their differences in the chart's top margin; Esc clears them;
// - zoom: a left-button drag over a stopped recording's chart shows that rectangle (the chart
//   draws the axes of a view); a double click or Esc returns to the chart's own axes.
// A transparent child covering the chart; the chart keeps its mouse events (the right button's
// pop-up menu), the overlay follows them through an event filter. Clicks with Ctrl, Shift or Alt
// are left alone. Each mouse move repaints only the regions of the old and the new readout.
class ChartOverlay : public QWidget {
    Q_OBJECT
public:
    ChartOverlay(TDiagramm* chart, std::unique_ptr<ReadoutSource> source);
    ~ChartOverlay() override;

    // What the readout, the markers and an evaluation read: the recorder's store, or a run chosen
    // in the legend of earlier runs. A new source takes the markers and the readout away.
    void setSource(std::unique_ptr<ReadoutSource> source);

    // Zoom is allowed on a stopped recording only; forbidding it returns to the chart's axes.
    void setZoomAllowed(bool allowed);
    bool zoomAllowed() const { return m_zoomAllowed; }
    // Markers and readout gone, back to the chart's axes (a new recording overwrites the store).
    void clearAll();
    void clearMarkers();
    void resetZoom();

    // The sample under the readout (-1: none shown) and its text.
    int readoutIndex() const { return m_hover; }
    QString readoutText() const;
    // Marker n (0 or 1): a sample index, -1 while not set.
    int marker(int n) const { return m_markers[n]; }
    // The text in the top margin: marker 1's values, or the differences between the two.
    QString markerText() const;
    // Where the readout's values come from (the evaluation reads the same).
    const ReadoutSource* source() const { return m_source.get(); }
    // What the last mouse move asked to repaint.
    QRegion lastMoveRegion() const { return m_lastMoveRegion; }
    // What the last change of the readout, the markers or the drag asked to repaint.
    QRegion lastRepaintRegion() const { return m_lastRepaintRegion; }

signals:
    void sourceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QRegion hover;        // guide line, dots and label of the readout
        QRect label;
        QRegion markers;      // marker lines, dots and numbers
        QRect markerText;
    };
    Layout layout() const;
    void moveTo(const QPoint& pos);
    void hideReadout();
    void press(const QPoint& pos);
    void release(const QPoint& pos);
    void setMarkerAt(const QPoint& pos);
    void zoomTo(const QRect& pixels);
    void refresh(const Layout& before);
    // Repaints `region` with room for the pens that outline it, at any scale; returns what it asked.
    QRegion repaintCovering(const QRegion& region);
    bool inPlot(const QPoint& pos) const;
    int nearestAt(const QPoint& pos) const;
    QPoint pixelOf(double x, double y) const;
    bool linearAxes() const;

    QPointer<TDiagramm> m_chart;
    std::unique_ptr<ReadoutSource> m_source;
    int m_hover = -1;
    QPoint m_mouse;
    int m_markers[2] = {-1, -1};
    int m_nextMarker = 0;
    // A double click takes back the marker its first click set: the markers before that click.
    int m_markersBefore[3] = {-1, -1, 0};
    QElapsedTimer m_markerSet;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QRect m_drag;
    bool m_zoomAllowed = true;
    bool m_crossCursor = false;
    QRegion m_lastMoveRegion;
    QRegion m_lastRepaintRegion;
};
