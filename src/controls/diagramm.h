#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

#include <QMenu>

// TDiagramm: a chart with a grid, tick labels and two axis captions on linear or logarithmic
// axes, and two drawing operations in data units (DrawLine, DrawMarker). It keeps none of the
// plotted data: its owner redraws its data from OnPainted, which fires at the end of every paint.
//
// The chart is an alien widget (no native window) with a backing image. A paint (Paint, or a
// paintEvent after a repaint request or a resize) redraws background and axes into the image and
// calls OnPainted, in which owners draw their data into it. DrawLine and DrawMarker may be called
// at any time: between paints they draw into the same image and schedule its display. The image
// is what the control shows, live drawing included; picture() returns it.
class TDiagramm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QColor ColorGrid READ ColorGrid WRITE setColorGrid)
    Q_PROPERTY(QColor ColorText READ ColorText WRITE setColorText)
    Q_PROPERTY(QColor ColorLine READ ColorLine WRITE setColorLine)
    Q_PROPERTY(QColor ColorPoint READ ColorPoint WRITE setColorPoint)
    Q_PROPERTY(bool Sample READ Sample WRITE setSample)
    Q_PROPERTY(QString CaptionX READ CaptionX WRITE setCaptionX)
    Q_PROPERTY(QString CaptionY READ CaptionY WRITE setCaptionY)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(double Xmin READ Xmin WRITE setXmin)
    Q_PROPERTY(double Xmax READ Xmax WRITE setXmax)
    Q_PROPERTY(double Xdiv READ Xdiv WRITE setXdiv)
    Q_PROPERTY(double Ymin READ Ymin WRITE setYmin)
    Q_PROPERTY(double Ymax READ Ymax WRITE setYmax)
    Q_PROPERTY(double Ydiv READ Ydiv WRITE setYdiv)
    Q_PROPERTY(int BorderLeft READ BorderLeft WRITE setBorderLeft)
    Q_PROPERTY(int BorderRight READ BorderRight WRITE setBorderRight)
    Q_PROPERTY(int BorderTop READ BorderTop WRITE setBorderTop)
    Q_PROPERTY(int BorderBottom READ BorderBottom WRITE setBorderBottom)
    Q_PROPERTY(TDiaType Typ READ Typ WRITE setTyp)
    Q_PROPERTY(int MarkerGroesse READ MarkerGroesse WRITE setMarkerGroesse)

public:
    // First part names the x axis, second the y axis.
    enum TDiaType { XLinYLin, XLinYLog, XLogYLin, XLogYLog };
    Q_ENUM(TDiaType)
    enum TMarkerTypes { mtKreuz, mtRaute, mtKasten, mtDelta, mtPunkt, mtPlus, mtKreis };
    Q_ENUM(TMarkerTypes)

    // A set of marker kinds, bit n = kind n.
    class TMarkerOptions {
    public:
        constexpr TMarkerOptions() = default;
        TMarkerOptions(std::initializer_list<TMarkerTypes> kinds)
        {
            for (TMarkerTypes k : kinds)
                m_bits |= 1u << k;
        }
        static constexpr TMarkerOptions fromBits(uint32_t bits) { TMarkerOptions o; o.m_bits = bits; return o; }
        constexpr uint32_t bits() const { return m_bits; }
        constexpr bool contains(TMarkerTypes k) const { return (m_bits >> k) & 1u; }
        constexpr bool operator==(TMarkerOptions o) const { return m_bits == o.m_bits; }
        constexpr bool operator!=(TMarkerOptions o) const { return m_bits != o.m_bits; }
    private:
        uint32_t m_bits = 0;
    };

    enum TPenMode { pmCopy, pmXor };

    // The drawing state owners may change between drawing calls, like a toolkit canvas:
    // the pen's width and mode act on DrawLine and DrawMarker. In pmXor mode every pixel of a
    // shape is XOR-ed once with the pen colour (and a circle's inside with the brush colour), so
    // drawing the same shape twice leaves the picture as it was. A paint sets the pen width to 1
    // and the brush to Color; DrawLine sets the pen width to 2.
    struct TCanvas {
        struct { QColor Color; int Width = 1; TPenMode Mode = pmCopy; } Pen;
        struct { QColor Color; } Brush;
    };

    explicit TDiagramm(QWidget* parent = nullptr);
    ~TDiagramm() override;

    QColor Color() const { return m_color; }
    QColor ColorGrid() const { return m_colorGrid; }
    QColor ColorText() const { return m_colorText; }
    QColor ColorLine() const { return m_colorLine; }
    QColor ColorPoint() const { return m_colorPoint; }
    bool Sample() const { return m_sample; }
    QString CaptionX() const { return m_captionX; }
    QString CaptionY() const { return m_captionY; }
    QString Caption() const { return m_caption; }   // stored, never drawn
    double Xmin() const { return m_xmin; }
    double Xmax() const { return m_xmax; }
    double Xdiv() const { return m_xdiv; }            // 0 or less: a tenth of the range
    double Ymin() const { return m_ymin; }
    double Ymax() const { return m_ymax; }
    double Ydiv() const { return m_ydiv; }
    int BorderLeft() const { return m_borderLeft; }
    int BorderRight() const { return m_borderRight; }
    int BorderTop() const { return m_borderTop; }
    int BorderBottom() const { return m_borderBottom; }
    TDiaType Typ() const { return m_typ; }
    TMarkerOptions Marker() const { return m_marker; }
    int MarkerGroesse() const { return m_markerGroesse; }   // half size of a marker in pixels

    // Each of these stores the value and requests a repaint when it changed.
    void setColor(const QColor& c);
    void setColorGrid(const QColor& c);
    void setColorText(const QColor& c);
    void setSample(bool on);
    void setCaptionX(const QString& s);
    void setCaptionY(const QString& s);
    void setCaption(const QString& s);
    void setXmin(double v);
    void setXmax(double v);
    void setXdiv(double v);
    void setYmin(double v);
    void setYmax(double v);
    void setYdiv(double v);
    void setBorderLeft(int v);
    void setBorderRight(int v);
    void setBorderTop(int v);
    void setBorderBottom(int v);
    void setTyp(TDiaType t);
    void setMarker(TMarkerOptions m);
    // These never request a repaint: owners change them while drawing, also from OnPainted.
    void setColorLine(const QColor& c) { m_colorLine = c; }
    void setColorPoint(const QColor& c) { m_colorPoint = c; }
    void setMarkerGroesse(int s);   // negative values are ignored

    void setPopUpMenu(QMenu* menu) { m_popUpMenu = menu; }
    QMenu* PopUpMenu() const { return m_popUpMenu; }

    // A straight line between two data points with pen width 2 in ColorLine (the width stays).
    // Outside a paint it draws into the picture of the last paint, with that paint's scale and
    // plot rectangle (before the first paint there is none, and nothing is drawn); it never
    // runs a paint itself.
    void DrawLine(double x1, double y1, double x2, double y2);
    // The Marker shapes centred on a data point, in ColorPoint with the canvas pen's width and mode.
    void DrawMarker(double x, double y);
    // A text whose cell has its top-left corner (`rightAligned`: top-right corner) at a data
    // point, in `color` on the chart's background colour; like DrawLine, also outside a paint.
    void DrawText(double x, double y, const QString& s, const QColor& color, bool rightAligned = false);
    // The same at a pixel of the chart (the margins included), and a filled dot of `radius`
    // pixels around a pixel; both also outside a paint.
    void DrawTextAtPixel(const QPoint& topLeft, const QString& s, const QColor& color);
    void DrawDotAtPixel(const QPoint& centre, int radius, const QColor& color);
    // The width and height of a text as DrawText writes it.
    QSize TextSize(const QString& s);
    TCanvas& Canvas() { return m_canvas; }

    // The paint: plot rectangle, background, axes, the Sample line, then OnPainted. Draws into
    // the backing image at once, without the widget being shown, and schedules its display.
    void Paint();
    // Asks for a paint from the event loop, as the setters do. (QWidget::update alone only shows
    // the backing image again: it neither redraws the axes nor fires OnPainted.)
    void requestRepaint();
    // True from an accepted property change until the next paint.
    bool repaintPending() const { return m_repaintPending; }
    // The picture the chart shows at this moment, live drawing included (painted first if there
    // is none yet at the current size). It has the screen's device pixel ratio: size() times the
    // ratio in pixels, with the ratio set, so it is exported as sharp as it is shown.
    QImage picture();
    // How many paints have run.
    int paintCount() const { return m_paintCount; }

    // The plot rectangle of the last paint.
    QRect plotRect() const { return QRect(m_left, m_top, m_width, m_height); }
    // The scale of the last paint that accepted its ranges (steps filled in when 0).
    struct Scale { double xmin, xmax, xstep, ymin, ymax, ystep; };
    Scale currentScale() const { return m_scale; }
    // Pixel position of a data value on the current scale, with the axis kinds of Typ.
    int ToPixelX(double x) const;
    int ToPixelY(double y) const;

    // The number label of the axes: `value` with `decimals` digits after a point (always a
    // point), right-aligned with blanks to at least `width` characters.
    static QString FormatLabel(double value, int width, int decimals);

    // A view: axes to draw in place of the properties' (a zoom into a finished recording). While
    // one is set, paints adopt its ranges, steps and label decimals, and everything drawn in data
    // units is clipped to the plot rectangle; the properties keep their values. Only on linear
    // axes. Without a view the chart draws exactly as its properties say.
    struct View {
        double xmin, xmax, xstep;
        int xdecimals;
        double ymin, ymax, ystep;
        int ydecimals;
    };
    void setView(const View& view);  // requests a repaint
    void clearView();                // back to the properties' axes; requests a repaint if one was set
    bool hasView() const { return m_hasView; }
    // The axes of the last paint as a view: the set view, or the adopted scale with the
    // properties' label decimals.
    View shownView() const;

signals:
    void OnPainted(TDiagramm* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void render();
    void ensurePicture();
    QPainter& painter();
    void endPainter();
    void drawAxes(double xmin, double xmax, double xstep, double ymin, double ymax, double ystep);
    void clipToPlot(QPainter& p);
    void drawLinearX(int decimals);
    void drawLinearY(int decimals);
    void drawLogX();
    void drawLogY();
    void text(QPoint topLeft, const QString& s);
    void gridLine(QPoint a, QPoint b);
    void drawShape(const QRect* ellipse, const QLine* lines, int count);
    void drawnOutsidePaint();
    bool xLog() const { return m_typ == XLogYLin || m_typ == XLogYLog; }
    bool yLog() const { return m_typ == XLinYLog || m_typ == XLogYLog; }

    QColor m_color;
    QColor m_colorGrid;
    QColor m_colorText;
    QColor m_colorLine;
    QColor m_colorPoint;
    bool m_sample = false;
    QString m_captionX;
    QString m_captionY;
    QString m_caption;
    double m_xmin = 0, m_xmax = 100, m_xdiv = 0;
    double m_ymin = 0, m_ymax = 100, m_ydiv = 0;
    int m_borderLeft = 50, m_borderRight = 30, m_borderTop = 30, m_borderBottom = 50;
    TDiaType m_typ = XLinYLin;
    TMarkerOptions m_marker;
    int m_markerGroesse = 3;
    QPointer<QMenu> m_popUpMenu;

    const int m_linePenWidth = 2;
    const int m_gridPenWidth = 1;
    TCanvas m_canvas;

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    Scale m_scale{0, 5, 0, 0, 5, 0};

    QImage m_image;
    QSize m_renderedSize;    // widget size at the last paint; invalid before the first
    QPainter m_painter;      // kept open on m_image between drawing calls; closed before reading it
    QPen m_activePen;        // the pen set on m_painter, to skip redundant setPen calls
    bool m_inPaint = false;
    bool m_inAxes = false;   // labels stand outside the plot rectangle: no clip while they are drawn
    bool m_hasView = false;
    View m_view{};
    bool m_repaintPending = false;
    int m_paintCount = 0;
};
