#pragma once
#include <QGuiApplication>
#include <QPalette>
#include "diagramm.h"
#include "recorderframe.h"

// The recorders' chart operations on a TDiagramm of the window.
class DiagrammChart final : public RecorderChart {
public:
    explicit DiagrammChart(TDiagramm* chart = nullptr) : m_chart(chart) {}
    void setChart(TDiagramm* chart) { m_chart = chart; }
    TDiagramm* chart() const { return m_chart; }

    void DrawLine(double x1, double y1, double x2, double y2) override { m_chart->DrawLine(x1, y1, x2, y2); }
    void DrawMarker(double x, double y) override { m_chart->DrawMarker(x, y); }
    void setLineColor(LineColor color) override
    {
        // Red, or the system's selection highlight colour.
        m_lineColor = color == LineColor::Red ? QColor(255, 0, 0)
                                              : QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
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
    void DrawLossPoint(double x, double y) override
    {
        m_chart->DrawText(x, y, LossMarkText(), LossMarkColor());
    }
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
    // A vertical line across the plot, labelled at its top on the side with more room.
    const TDiagramm::Scale sc = m_chart->currentScale();
    const QColor keep = m_chart->ColorLine();
    m_chart->setColorLine(LossMarkColor());
    m_chart->DrawLine(x, sc.ymin, x, sc.ymax);
    m_chart->setColorLine(keep);
    const bool rightHalf = x > (sc.xmin + sc.xmax) / 2;
    const double gap = (sc.xmax - sc.xmin) / 100;
    m_chart->DrawText(rightHalf ? x - gap : x + gap, sc.ymax, LossMarkText(), LossMarkColor(), rightHalf);
}
