/*
 * Builds the class view's window around a ClassView and renders QR codes for its addresses. The
 * window keeps none of the view's state. Every change, whether from the switch, the view's signals
 * or the view's destruction, ends in refresh, which reads the view again, rebuilds the address
 * list and then calls showQr and showDevices. showQr follows the list's current row, so choosing
 * another address redraws the code.
 */
#include "classviewwindow.h"
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include "classview.h"
#include "qrcode.h"

QImage ClassViewQrImage(const QString& text, int pixelsPerModule)
{
    const QrCode code = EncodeQr(text.toUtf8());
    // A code of size 0 means the text could not be encoded, and the caller gets a null image.
    if (code.size == 0)
        return {};
    constexpr int kQuiet = 4;
    // Example: a 21-module code at 5 pixels per module gives (21 + 8) × 5 = 145 pixels per side.
    const int side = (code.size + 2 * kQuiet) * pixelsPerModule;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.at(x, y))
                p.fillRect((x + kQuiet) * pixelsPerModule, (y + kQuiet) * pixelsPerModule, pixelsPerModule,
                           pixelsPerModule, Qt::black);
    return image;
}

ClassViewWindow::ClassViewWindow(ClassView* view, QWidget* parent) : QWidget(parent, Qt::Window), m_view(view)
{
    setObjectName(QStringLiteral("ClassViewWindow"));
    setWindowTitle(QStringLiteral("Brovant - Klassenansicht"));
    auto* layout = new QVBoxLayout(this);
    m_switch = new QCheckBox(QStringLiteral("Klassenansicht &an"));
    m_switch->setToolTip(QStringLiteral("Zeigt die Messwerte und die letzte Aufnahme in den Browsern der Klasse; "
                                        "niemand kann dort etwas ändern."));
    m_state = new QLabel;
    m_state->setWordWrap(true);
    m_addresses = new QListWidget;
    m_addresses->setObjectName(QStringLiteral("ClassViewAddresses"));
    m_addresses->setAccessibleName(QStringLiteral("Adressen der Klassenansicht"));
    m_addresses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_qr = new QLabel;
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setAccessibleName(QStringLiteral("QR-Code der Adresse"));
    m_devices = new QLabel;
    auto* hint = new QLabel(QStringLiteral("Taste Q in der Großanzeige (F11) zeigt den QR-Code groß."));
    hint->setWordWrap(true);
    layout->addWidget(m_switch);
    layout->addWidget(m_state);
    layout->addWidget(m_addresses);
    layout->addWidget(m_qr, 1);
    layout->addWidget(m_devices);
    layout->addWidget(hint);

    connect(m_switch, &QCheckBox::toggled, this, &ClassViewWindow::switchToggled);
    connect(m_view, &ClassView::switched, this, &ClassViewWindow::refresh);
    connect(m_view, &ClassView::devicesChanged, this, &ClassViewWindow::showDevices);
    connect(m_view, &QObject::destroyed, this, &ClassViewWindow::refresh);
    connect(m_addresses, &QListWidget::currentRowChanged, this, &ClassViewWindow::showQr);
    refresh();
}

void ClassViewWindow::switchToggled(bool on)
{
    if (!m_view) {
        refresh();  // the switch stays off
        return;
    }
    // When the view is already in the requested state nothing is called, so switchOn or switchOff
    // run only for a real change.
    if (on == m_view->isOn())
        return;
    if (on)
        m_view->switchOn();
    else
        m_view->switchOff();
    refresh();  // also when switching on failed: the switch goes back
}

void ClassViewWindow::refresh()
{
    const bool on = m_view && m_view->isOn();
    {
        // Blocking the signal keeps setChecked from re-entering switchToggled and switching the
        // view again.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(on);
    }
    m_addresses->clear();
    if (on) {
        m_state->setText(QStringLiteral("An, Port %1. Diese Adresse im Browser öffnen oder den QR-Code scannen:")
                             .arg(m_view->port()));
        m_addresses->addItems(m_view->addresses());
        // Making row 0 current fires currentRowChanged, so showQr draws the first address's code.
        m_addresses->setCurrentRow(0);
    } else {
        m_state->setText(!m_view || m_view->failure().isEmpty()
                             ? QStringLiteral("Aus: niemand kann die Seite öffnen.")
                             : QStringLiteral("Aus: ") + m_view->failure());
    }
    // Every address whole, without scrolling sideways.
    int widest = 0;
    for (int i = 0; i < m_addresses->count(); ++i)
        widest = std::max(widest, m_addresses->fontMetrics().horizontalAdvance(m_addresses->item(i)->text()));
    m_addresses->setMinimumWidth(widest + 2 * m_addresses->frameWidth() + 12);
    // The list grows with its entries up to three rows and keeps one row's height when empty; more
    // than three addresses scroll vertically.
    const int rows = std::max(1, std::min(m_addresses->count(), 3));
    m_addresses->setFixedHeight(m_addresses->sizeHintForRow(0) * rows + 2 * m_addresses->frameWidth() + 2);
    m_addresses->setVisible(on);
    m_devices->setVisible(on);
    showQr();
    // When off the count passed is 0; the label is hidden then anyway.
    showDevices(on ? m_view->devices() : 0);
}

void ClassViewWindow::showQr()
{
    const QListWidgetItem* item = m_addresses->currentItem();
    // No code is shown when the view is gone, switched off, or no row is current, as right after
    // clear().
    if (!m_view || !m_view->isOn() || !item) {
        m_qr->clear();
        m_qr->hide();
        return;
    }
    QImage image = ClassViewQrImage(item->text(), 5);
    // The label then shows one image pixel per logical pixel, 145 for a 21-module code.
    image.setDevicePixelRatio(1.0);
    m_qr->setPixmap(QPixmap::fromImage(image));
    m_qr->setToolTip(item->text());
    m_qr->show();
}

void ClassViewWindow::showDevices(int devices)
{
    // Only exactly one device takes the singular; 0 and every other count use the plural.
    m_devices->setText(devices == 1 ? QStringLiteral("1 Gerät verbunden")
                                    : QStringLiteral("%1 Geräte verbunden").arg(devices));
}
