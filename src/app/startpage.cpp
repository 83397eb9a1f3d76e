#include "startpage.h"
#include <QLabel>

namespace {
QLabel* titleLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    l->setPalette(pal);
    return l;
}
}  // namespace

StartPage::StartPage(QWidget* parent) : QWidget(parent)
{
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(96);
    big.setBold(true);
    big.setItalic(true);
    Label3 = titleLabel(this, QStringLiteral("Brovant"), QRect(2, 16, 408, 110), big);
    QFont edition(QStringLiteral("Sans Serif"));
    edition.setStyleHint(QFont::SansSerif);
    edition.setPixelSize(61);
    edition.setBold(true);
    edition.setItalic(true);
    Label11 = titleLabel(this, QStringLiteral("Ferrow Edition"), QRect(0, 116, 420, 136), edition);
    Label11->setWordWrap(true);
    LabelVersion = new QLabel(this);
    LabelVersion->setGeometry(6, 342, 406, 32);
    LabelVersion->setAlignment(Qt::AlignCenter);
}

void StartPage::setVersionText(const QString& text)
{
    m_versionText = text;
    // The carriage return in the text is shown as a line break.
    QString shown = text;
    shown.replace(QChar(13), QChar('\n'));
    LabelVersion->setText(shown);
}
