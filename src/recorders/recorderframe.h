#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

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

// The interface-link operations the recorders use, and the local clock for file names.
// Default: the process-wide InterfaceLink and the system clock; tests script them.
struct RecorderLink {
    std::function<int32_t(int32_t channel)> readAnalog;
    std::function<int32_t()> readInputs;
    std::function<void(uint8_t value)> writeOutputs;
    std::function<QDateTime()> now;

    static RecorderLink Default();
};
