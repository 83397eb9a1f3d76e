/*
 * Test double for RecorderChart that draws nothing and only records calls. Each line or marker is
 * appended together with the colour, XOR flag and look current at that moment; axis setters land
 * in a name-keyed map; repaint calls are only counted. Recorder tests can then check what was
 * drawn, in data units, and how often a repaint was asked for.
 */
#pragma once
#include <QList>
#include <QMap>
#include <QPointF>
#include "recorderframe.h"

// A chart that records what the recorders draw on it, in data units.
class FakeChart final : public RecorderChart {
public:
    // Colour, XOR flag and look are taken from the chart's state when DrawLine is called, so the
    // order of setter and draw calls decides them.
    struct Line {
        double x1, y1, x2, y2;
        LineColor color;
        bool xorMode;
        bool simulated;  // drawn in the simulated look
    };
    struct Marker {
        double x, y;
        bool xorMode;
    };
    QList<Line> lines;
    QList<Marker> markers;
    QList<double> lossMarks;
    QList<QPointF> lossPoints;
    bool simulatedLook = false;
    int repaintRequests = 0;
    int immediatePaints = 0;
    bool xorMode = false;
    LineColor color = LineColor::Red;
    // Keyed "Xmin", "Xmax", "Xdiv", "Ymin", "Ymax"; each key holds only the last value set.
    QMap<QString, double> props;
    QString captionY = QStringLiteral("Y");

    // Empties only the drawn items; repaint counters, current colour, modes, axis values and
    // caption stay as they are.
    void clear()
    {
        lines.clear();
        markers.clear();
        lossMarks.clear();
        lossPoints.clear();
    }
    void DrawLine(double x1, double y1, double x2, double y2) override { lines.append({x1, y1, x2, y2, color, xorMode, simulatedLook}); }
    void DrawMarker(double x, double y) override { markers.append({x, y, xorMode}); }
    void setLineColor(LineColor c) override { color = c; }
    void setXorMode(bool on) override { xorMode = on; }
    void requestRepaint() override { ++repaintRequests; }
    void repaintNow() override { ++immediatePaints; }
    void setXmin(double v) override { props["Xmin"] = v; }
    void setXmax(double v) override { props["Xmax"] = v; }
    void setXdiv(double v) override { props["Xdiv"] = v; }
    void setYmin(double v) override { props["Ymin"] = v; }
    void setYmax(double v) override { props["Ymax"] = v; }
    void setCaptionY(const QString& s) override { captionY = s; }
    void setSimulatedLook(bool on) override { simulatedLook = on; }
    void DrawLossMark(double x) override { lossMarks.append(x); }
    void DrawLossPoint(double x, double y) override { lossPoints.append(QPointF(x, y)); }
};
