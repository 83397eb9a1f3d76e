#pragma once
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include "diagramm.h"
#include "recorderframe.h"

// The colour of a recording's curve: red, or the system's selection highlight colour.
inline QColor RecorderLineColor(RecorderChart::LineColor color)
{
    return color == RecorderChart::LineColor::Red ? QColor(255, 0, 0)
                                                  : QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// A line in data units, the part within the chart's axes only: a recording kept from a longer
// span, or from a larger voltage range, never reaches out of the plot.
inline void DrawLineInPlot(TDiagramm* chart, double x1, double y1, double x2, double y2)
{
    if (chart->Typ() == TDiagramm::XLinYLin) {
        const TDiagramm::Scale sc = chart->currentScale();
        if (!ClipLine(x1, y1, x2, y2, sc.xmin, sc.xmax, sc.ymin, sc.ymax))
            return;
    }
    chart->DrawLine(x1, y1, x2, y2);
}

// The recorders' chart operations on a TDiagramm of the window.
class DiagrammChart final : public RecorderChart {
public:
    explicit DiagrammChart(TDiagramm* chart = nullptr) : m_chart(chart) {}
    void setChart(TDiagramm* chart) { m_chart = chart; }
    TDiagramm* chart() const { return m_chart; }

    void DrawLine(double x1, double y1, double x2, double y2) override { DrawLineInPlot(m_chart, x1, y1, x2, y2); }
    void DrawMarker(double x, double y) override { m_chart->DrawMarker(x, y); }
    void setLineColor(LineColor color) override
    {
        m_lineColor = RecorderLineColor(color);
        m_chart->setColorLine(m_simulated ? SimulatedShade(m_lineColor, m_chart->Color()) : m_lineColor);
    }
    void setSimulatedLook(bool on) override
    {
        if (on == m_simulated)
            return;
        if (on)
            m_lineColor = m_chart->ColorLine();
        m_simulated = on;
        m_chart->setColorLine(on ? SimulatedShade(m_lineColor, m_chart->Color()) : m_lineColor);
    }
    void DrawLossMark(double x) override;
    void DrawLossPoint(double x, double y) override;
    void setXorMode(bool on) override { m_chart->Canvas().Pen.Mode = on ? TDiagramm::pmXor : TDiagramm::pmCopy; }
    void requestRepaint() override { m_chart->requestRepaint(); }
    void repaintNow() override { m_chart->Paint(); }
    void setXmin(double v) override { m_chart->setXmin(v); }
    void setXmax(double v) override { m_chart->setXmax(v); }
    void setXdiv(double v) override { m_chart->setXdiv(v); }
    void setYmin(double v) override { m_chart->setYmin(v); }
    void setYmax(double v) override { m_chart->setYmax(v); }
    void setCaptionY(const QString& s) override { m_chart->setCaptionY(s); }

    // The colour of the mark where the device was lost, and its label.
    static QColor LossMarkColor() { return QColor(0x80, 0x00, 0x80); }
    static QString LossMarkText() { return QStringLiteral("Gerät verloren, ab hier simuliert"); }
    // The label and its shorter forms, for where the full one does not fit right of its line.
    static QStringList LossMarkTexts()
    {
        return {LossMarkText(), QStringLiteral("ab hier simuliert"), QStringLiteral("simuliert")};
    }
    // A line colour for values recorded in simulation: halfway to the chart's background.
    static QColor SimulatedShade(const QColor& line, const QColor& background);

private:
    TDiagramm* m_chart;
    QColor m_lineColor;        // the colour the recorder chose, before the simulated shade
    bool m_simulated = false;
};

inline QColor DiagrammChart::SimulatedShade(const QColor& line, const QColor& background)
{
    return QColor((line.red() + background.red()) / 2, (line.green() + background.green()) / 2,
                  (line.blue() + background.blue()) / 2);
}

inline void DiagrammChart::DrawLossMark(double x)
{
    // A vertical line across the plot, labelled right of it, over the simulated part, just below
    // the plot's top border (which the label's background would otherwise cover). Where the full
    // label does not fit before the plot's right edge, a shorter one; where even the shortest
    // does not fit, it ends at the edge.
    const TDiagramm::Scale sc = m_chart->currentScale();
    if (x < sc.xmin || x > sc.xmax)
        return;  // a moment beyond the axis shown now
    const QColor keep = m_chart->ColorLine();
    m_chart->setColorLine(LossMarkColor());
    m_chart->DrawLine(x, sc.ymin, x, sc.ymax);
    m_chart->setColorLine(keep);
    const QRect plot = m_chart->plotRect();
    const int left = m_chart->ToPixelX(x) + 3;
    QString text;
    for (const QString& t : LossMarkTexts()) {
        text = t;
        if (left + m_chart->TextSize(text).width() <= plot.right())
            break;
    }
    const int width = m_chart->TextSize(text).width();
    m_chart->DrawTextAtPixel(QPoint(std::min(left, plot.right() - width), plot.top() + 2), text, LossMarkColor());
}

inline void DiagrammChart::DrawLossPoint(double x, double y)
{
    // A dot on the last measured point, and its label in the top margin (off the curve), led by
    // a dot of the same colour, from the plot's left edge.
    const QColor colour = LossMarkColor();
    m_chart->DrawDotAtPixel(QPoint(m_chart->ToPixelX(x), m_chart->ToPixelY(y)), 3, colour);
    const QRect plot = m_chart->plotRect();
    const QSize text = m_chart->TextSize(LossMarkText());
    const int top = std::max(0, plot.top() - text.height() - 4);
    m_chart->DrawDotAtPixel(QPoint(plot.left() + 4, top + text.height() / 2), 3, colour);
    m_chart->DrawTextAtPixel(QPoint(plot.left() + 10, top), LossMarkText(), colour);
}
