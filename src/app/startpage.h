#pragma once
#include <QWidget>

class QLabel;

// The tab "&Brovant": the program's title page.
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);
    void setVersionText(const QString& text);
    QString versionText() const { return m_versionText; }

    QLabel *Label3, *Label11, *LabelVersion;

private:
    QString m_versionText;
};
