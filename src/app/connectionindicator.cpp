/*
 * Shows the connection state as a coloured status label. The IndicatorLook functions turn the
 * mode, the low-voltage flag, the class device count and the port state into text, tooltip and
 * colours, and keep no state of their own. ConnectionIndicator calls them from refresh, which runs
 * at construction, on each ConnectionState::changed and when the class count changes. A left click
 * on the label passes an acknowledgement back to the state.
 */
#include "connectionindicator.h"
#include <QMouseEvent>
#include <algorithm>

namespace IndicatorLook {

QString text(ConnectionState::Mode mode, bool lowVoltage)
{
    QString t = ConnectionState::modeText(mode);
    if (lowVoltage)
        t += QStringLiteral(" · 3,3 V");
    return t;
}

QString classText(int devices)
{
    // A negative count shows no class part at all; a count of 3 gives " · Klasse: 3".
    return devices < 0 ? QString() : QStringLiteral(" · Klasse: %1").arg(devices);
}

QString toolTip(ConnectionState::Mode mode, const QString& device, const QString& port, bool lowVoltage,
                bool portBack, bool portWasGone)
{
    QStringList lines;
    switch (mode) {
    case ConnectionState::Mode::Simulation:
        lines << QStringLiteral("Kein Gerät verbunden: alle Werte sind simuliert.");
        break;
    case ConnectionState::Mode::Hardware:
        lines << QStringLiteral("Messwerte von: %1").arg(device) << QStringLiteral("Schnittstelle: %1").arg(port);
        break;
    case ConnectionState::Mode::Lost:
        lines << QStringLiteral("Das Gerät an %1 antwortet nicht mehr:").arg(port)
              << QStringLiteral("alle Werte seitdem sind simuliert.");
        // The reconnect hint appears only when the port is back; portWasGone chooses between the
        // wording for a port that had vanished and one that stayed.
        if (portBack)
            lines << (portWasGone ? QStringLiteral("%1 ist wieder da: Enter auf „Ein-/Ausgänge“ oder „Seriell verbinden“ "
                                                   "verbindet erneut.")
                                  : QStringLiteral("%1 ist noch da: Enter auf „Ein-/Ausgänge“ oder „Seriell verbinden“ "
                                                   "verbindet erneut."))
                         .arg(port);
        lines << QStringLiteral("Klick: Meldung bestätigen.");
        break;
    }
    if (lowVoltage)
        lines << QStringLiteral("3,3-V-Messbereich (Klick auf ein Messgerät schaltet um).");
    return lines.join(QLatin1Char('\n'));
}

QColor face(ConnectionState::Mode mode)
{
    switch (mode) {
    case ConnectionState::Mode::Hardware: return QColor(0x1B, 0x6E, 0x2E);  // green
    case ConnectionState::Mode::Lost: return QColor(0xC0, 0x00, 0x00);      // red
    // Simulation, and any value outside the three cases, falls through to amber.
    case ConnectionState::Mode::Simulation: break;
    }
    return QColor(0xFF, 0xD2, 0x4D);  // amber
}

QColor textColor(ConnectionState::Mode mode)
{
    return mode == ConnectionState::Mode::Simulation ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace IndicatorLook

ConnectionIndicator::ConnectionIndicator(ConnectionState& state, QWidget* parent) : QLabel(parent), m_state(state)
{
    setObjectName(QStringLiteral("ConnectionIndicator"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    connect(&m_state, &ConnectionState::changed, this, &ConnectionIndicator::refresh);
    refresh();
}

QSize ConnectionIndicator::sizeHint() const
{
    // As wide as the text it shows, never cut off; the status line takes the rest.
    const QFontMetrics fm(font());
    // Two average character widths of padding beside the text and two pixels above the font
    // height.
    return QSize(fm.horizontalAdvance(text()) + 2 * fm.averageCharWidth(), fm.height() + 2);
}

void ConnectionIndicator::refresh()
{
    const ConnectionState& s = m_state;
    setText(IndicatorLook::text(s.mode(), s.lowVoltage()) + IndicatorLook::classText(m_classDevices));
    // A tooltip is shown as plain text only when it does not look like markup; port names are
    // shown as they are.
    const QString tip =
        IndicatorLook::toolTip(s.mode(), s.deviceName(), s.portName(), s.lowVoltage(), s.portBack(), s.portWasGone());
    // Escaping keeps port names literal inside the markup, and newlines become <br> so the lines
    // stay separate.
    setToolTip(Qt::mightBeRichText(tip) ? QStringLiteral("<qt>") + tip.toHtmlEscaped().replace('\n', QStringLiteral("<br>"))
                                              + QStringLiteral("</qt>")
                                        : tip);
    QPalette pal = palette();
    // autoFillBackground, set in the constructor, makes this Window colour the label's face.
    pal.setColor(QPalette::Window, IndicatorLook::face(s.mode()));
    pal.setColor(QPalette::WindowText, IndicatorLook::textColor(s.mode()));
    setPalette(pal);
    setCursor(s.mode() == ConnectionState::Mode::Lost ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();  // the width follows the text
}

void ConnectionIndicator::setClassDevices(int devices)
{
    // An unchanged count skips the full refresh.
    if (devices == m_classDevices)
        return;
    m_classDevices = devices;
    refresh();
}

void ConnectionIndicator::mousePressEvent(QMouseEvent* event)
{
    // A left click acknowledges in every mode; only in Lost does the pointing cursor show that the
    // click does something.
    if (event->button() == Qt::LeftButton)
        m_state.acknowledge();
    QLabel::mousePressEvent(event);
}
