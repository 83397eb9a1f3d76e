#pragma once
#include <QColor>
#include <QLabel>
#include "connectionstate.h"

// What the indicator shows for a connection state, as plain functions for tests.
namespace IndicatorLook {
// The word of the mode, with " · 3,3 V" while the 3.3-V scale is in force.
QString text(ConnectionState::Mode mode, bool lowVoltage);
// The class view's part after it while the view is on: " · Klasse: 12"; empty for -1 (off).
QString classText(int devices);
// Device and port, the loss with how to acknowledge it, the lost device's port listed again
// (`portBack`; `portWasGone`: it had been missing from the list), the voltage scale.
QString toolTip(ConnectionState::Mode mode, const QString& device, const QString& port, bool lowVoltage,
                bool portBack, bool portWasGone = true);
// Each mode has its own colours, the text at least 4.5:1 against its face (lost: red).
QColor face(ConnectionState::Mode mode);
QColor textColor(ConnectionState::Mode mode);
}  // namespace IndicatorLook

// The status line's connection indicator: always visible beside the status messages, which
// never overwrite it. It shows the connection state and keeps no copy of it; a click
// acknowledges a lost connection. It is as wide as the text it shows, so that the status line
// beside it keeps all the room the narrow window has.
class ConnectionIndicator : public QLabel {
    Q_OBJECT
public:
    // Shows `state` (the session's) and acknowledges its loss.
    explicit ConnectionIndicator(ConnectionState& state, QWidget* parent = nullptr);

    // While the class view is on: the devices connected to it, shown as " · Klasse: N" after the
    // mode; -1 (off) shows nothing of it.
    void setClassDevices(int devices);
    int classDevices() const { return m_classDevices; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();

    ConnectionState& m_state;
    int m_classDevices = -1;
};
