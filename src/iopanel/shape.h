#pragma once
#include <QColor>
#include <QWidget>

// A filled rectangle with an outline: the input lamps and the port-scan blinker.
class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor& c);
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_brush;
    QColor m_pen;
};
