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
        m_chart->setColorLine(color == LineColor::Red ? QColor(255, 0, 0)
                                                      : QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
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

private:
    TDiagramm* m_chart;
};
