#pragma once
#include <QLabel>

// The one-field status line. A text wider than the line is shown shortened with "…"; the whole
// text is then the tooltip. A reason given beside the text (why a port could not be opened) is
// part of the tooltip as well, until the next text replaces it.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    void setStatus(const QString& text);   // replaces the text and drops the reason
    void setReason(const QString& reason);  // shown in the tooltip beside the text
    QString reason() const { return m_reason; }

    QString shownText() const;    // the text as drawn, shortened to the line's width
    QString toolTipText() const;  // the tooltip as plain text (empty: none)

    // Any width will do: a long text is shortened instead of widening the window.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_reason;
};
