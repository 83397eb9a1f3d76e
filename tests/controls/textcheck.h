#pragma once
// Checks of text placement in a control's picture. Drawing a text with an opaque background
// again at the place it already stands leaves the picture unchanged; at any other place it
// changes pixels. So "redrawing these texts changes nothing" proves each text and its position.
#include "canvastext.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QVector>
#include <utility>

struct PlacedText {
    QPoint at;
    QString text;
};

inline QImage RedrawTexts(const QImage& picture, const QFont& font, const QColor& color,
                          const QColor& background, const QVector<PlacedText>& texts)
{
    QImage copy = picture.copy();
    QPainter p(&copy);
    p.setFont(font);
    for (const PlacedText& t : texts)
        DrawTextOpaque(p, t.at, t.text, color, background);
    p.end();
    return copy;
}

inline bool TextsStandAt(const QImage& picture, const QFont& font, const QColor& color,
                         const QColor& background, const QVector<PlacedText>& texts)
{
    return RedrawTexts(picture, font, color, background, texts) == picture;
}

// The same texts one pixel to the right or lower would change the picture: the check can fail.
inline bool ShiftedTextsChangePicture(const QImage& picture, const QFont& font, const QColor& color,
                                      const QColor& background, const QVector<PlacedText>& texts)
{
    for (QPoint d : {QPoint(1, 0), QPoint(0, 1)}) {
        QVector<PlacedText> moved = texts;
        for (PlacedText& t : moved)
            t.at += d;
        if (TextsStandAt(picture, font, color, background, moved))
            return false;
    }
    return true;
}
