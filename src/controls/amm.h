#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QMenu>

// TAnal: an analog panel meter. A 90-degree arc opening upwards with major ticks (one per
// ';'-separated label of Scale), Minor ticks between them, a needle for Value against Max,
// Caption at the top left, the fixed unit text "Volt" and Value as digits in the lower band.
//
// The meter is an alien widget (no native window). It draws into an off-screen image and its
// paintEvent only copies that image in one step. Every accepted property change redraws the image
// at once (Paint) and schedules its display; a value the meter already holds costs nothing.
// The meter knows nothing about the interface: its owner sets values, labels and caption.
class TAnal : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor BKColor READ BKColor WRITE setBKColor)
    Q_PROPERTY(QColor BBColor READ BBColor WRITE setBBColor)
    Q_PROPERTY(QColor NeedleColor READ NeedleColor WRITE setNeedleColor)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int Minor READ Minor WRITE setMinor)
    Q_PROPERTY(QString Scale READ Scale WRITE setScale)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TAnal(QWidget* parent = nullptr);
    ~TAnal() override;

    QColor BKColor() const { return m_bkColor; }      // upper band
    QColor BBColor() const { return m_bbColor; }      // lower band, covers the needle's foot
    QColor NeedleColor() const { return m_needleColor; }
    int Value() const { return m_value; }             // not limited: outside 0..Max the needle
                                                      // points past the arc's ends
    int Max() const { return m_max; }                 // full scale, at least 2
    int Minor() const { return m_minor; }             // minor ticks between two major ones, 0..10
    QString Scale() const { return m_scale; }         // labels of the major ticks, ';'-separated
    QString Caption() const { return m_caption; }

    void setBKColor(const QColor& c);
    void setBBColor(const QColor& c);
    void setNeedleColor(const QColor& c);
    void setValue(int v);
    void setMax(int v);         // ignored when less than 2
    void setMinor(int v);       // ignored when negative or greater than 10
    void setScale(const QString& s);  // ignored when 2 characters or shorter
    void setCaption(const QString& s);

    // The context menu shown on a right click (none by default).
    void setPopUpMenu(QMenu* menu) { m_popUpMenu = menu; }
    QMenu* PopUpMenu() const { return m_popUpMenu; }

    // The paint routine: draws the meter into the off-screen image at the widget's current size
    // and schedules the image's display. Works without the widget being shown.
    void Paint();
    // The meter's picture as last drawn (drawn first if the size or the screen's device pixel
    // ratio changed since), at that ratio: size() times the ratio in pixels.
    QImage image();
    // How many times the picture has been drawn: a setter that accepts a change adds one.
    int paintCount() const { return m_paintCount; }
    // The font of the meter's texts: the fixed face at the size of the widget's font.
    QFont drawingFont() const;

signals:
    void OnClick(TAnal* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void render();

    QColor m_bkColor;
    QColor m_bbColor;
    QColor m_needleColor;
    int m_value;
    int m_max;
    int m_minor;
    QString m_scale;
    QString m_caption;
    QPointer<QMenu> m_popUpMenu;

    QImage m_image;
    int m_paintCount = 0;
    bool m_pressed = false;
};
