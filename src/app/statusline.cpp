/*
 * A label that draws its text cut to its own width with a trailing ellipsis and keeps its tooltip
 * in step: the full text when it is cut, plus any reason set beside it, rebuilt on each new text,
 * reason or size.
 */
#include "statusline.h"
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);  // status texts carry port names and program text verbatim
}

void StatusLine::setStatus(const QString& text)
{
    m_reason.clear();
    setText(text);
    updateToolTip();
}

void StatusLine::setReason(const QString& reason)
{
    m_reason = reason;
    updateToolTip();
}

QString StatusLine::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QString StatusLine::toolTipText() const
{
    QStringList parts;
    // The text joins the tooltip only when it is cut; a text that fits, with no reason, gives an
    // empty tooltip, which shows none.
    if (shownText() != text())
        parts << text().trimmed();
    if (!m_reason.isEmpty())
        parts << m_reason;
    return parts.join(QStringLiteral("\n"));
}

QSize StatusLine::minimumSizeHint() const
{
    // One ellipsis wide, so a layout may shrink the line to almost nothing instead of widening the
    // window.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    // Whether the text is cut depends on the width, so the tooltip is rebuilt after each resize.
    QLabel::resizeEvent(event);
    updateToolTip();
}

void StatusLine::updateToolTip()
{
    const QString tip = toolTipText();
    // A tooltip that looks like markup would be rendered as such: port names are shown as they are.
    setToolTip(Qt::mightBeRichText(tip) ? QStringLiteral("<qt>") + tip.toHtmlEscaped().replace('\n', QStringLiteral("<br>"))
                                          + QStringLiteral("</qt>")
                                        : tip);
}
