#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class InterfaceLink;

// What the recorders' logic needs of a chart: the drawing operations and properties of TDiagramm
// it uses, so that the logic runs without widgets (brovant-cli, tests) as well as on a window's chart.
class RecorderChart {
public:
    enum class LineColor { Red, Highlight };

    virtual ~RecorderChart() = default;
    virtual void DrawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void DrawMarker(double x, double y) = 0;
    virtual void setLineColor(LineColor color) = 0;
    virtual void setXorMode(bool on) = 0;   // the canvas pen mode: XOR or copy
    virtual void requestRepaint() = 0;      // a paint from the event loop
    virtual void repaintNow() = 0;          // a paint at once
    virtual void setXmin(double v) = 0;
    virtual void setXmax(double v) = 0;
    virtual void setXdiv(double v) = 0;
    virtual void setYmin(double v) = 0;
    virtual void setYmax(double v) = 0;
    virtual void setCaptionY(const QString& s) = 0;

    // Lines drawn from now on belong to a stretch recorded with simulated values after the device
    // was lost (on: drawn so that they are told apart from measured ones). Off by default.
    virtual void setSimulatedLook(bool on) { (void)on; }
    // The moment the device was lost, at time `x` of the x axis: a vertical line with a label.
    virtual void DrawLossMark(double x) { (void)x; }
    // The same on a chart without a time axis: a label at the last measured point.
    virtual void DrawLossPoint(double x, double y) { (void)x, (void)y; }
};

// A chart that draws nothing: the headless recorders of brovant-cli.
class NullChart final : public RecorderChart {
public:
    void DrawLine(double, double, double, double) override {}
    void DrawMarker(double, double) override {}
    void setLineColor(LineColor) override {}
    void setXorMode(bool) override {}
    void requestRepaint() override {}
    void repaintNow() override {}
    void setXmin(double) override {}
    void setXmax(double) override {}
    void setXdiv(double) override {}
    void setYmin(double) override {}
    void setYmax(double) override {}
    void setCaptionY(const QString&) override {}
};

// Cuts the line from (x1, y1) to (x2, y2) to the box xmin..xmax, ymin..ymax: false when no part
// of it lies inside, else its ends are moved onto the edges where it leaves the box.
inline bool ClipLine(double& x1, double& y1, double& x2, double& y2, double xmin, double xmax, double ymin,
                     double ymax)
{
    // Liang-Barsky: the line as (x1, y1) + u (dx, dy), u from 0 to 1, narrowed edge by edge.
    const double dx = x2 - x1, dy = y2 - y1;
    double u0 = 0.0, u1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;  // parallel to this edge and outside it
            continue;
        }
        const double u = q[i] / p[i];
        if (p[i] < 0.0)
            u0 = u > u0 ? u : u0;
        else
            u1 = u < u1 ? u : u1;
        if (u0 > u1)
            return false;
    }
    const double ax = x1, ay = y1;
    if (u1 < 1.0) {
        x2 = ax + u1 * dx;
        y2 = ay + u1 * dy;
    }
    if (u0 > 0.0) {
        x1 = ax + u0 * dx;
        y1 = ay + u0 * dy;
    }
    return true;
}

// The interface-link operations the recorders use, and the local clock for file names.
// By default a recorder's session's InterfaceLink and the system clock; tests script them.
struct RecorderLink {
    std::function<int32_t(int32_t channel)> readAnalog;
    std::function<int32_t()> readInputs;
    std::function<void(uint8_t value)> writeOutputs;
    std::function<QDateTime()> now;

    static RecorderLink Of(InterfaceLink& link);
};
