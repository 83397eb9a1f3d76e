#pragma once
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

class QImage;
class QPainter;
class QWidget;

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), as the
// controls' geometry requires. Values beyond +-32767 are clamped: nothing drawn that far off
// the control is visible, and the raster engine's line clipping works in 16.16 fixed point.
int RoundHalfEven(double v);

// The face every control draws its texts with. A fixed, installed face keeps the drawings
// (and their pixel tests) the same on every machine; the controls choose only the size.
QString ControlsFontFamily();

// Canvas text output: the text's cell (its advance width by the font's height) gets its top-left
// corner at `topLeft` and is filled with `background` first, then the text is drawn in `color`,
// clipped to the cell. The painter must have no clipping of its own.
void DrawTextOpaque(QPainter& p, QPoint topLeft, const QString& text,
                    const QColor& color, const QColor& background);

// The controls' backing pictures hold the widget's size at its screen's device pixel ratio, so
// that a scaled screen (a projector at 150 %) shows lines and texts drawn at full resolution.
// Drawing on them uses the widget's coordinates; at ratio 1 a unit is one pixel.
bool PictureFits(const QImage& picture, const QWidget* widget);
// A new picture for the widget's current size and ratio (null for an empty widget).
QImage NewPicture(const QWidget* widget);
