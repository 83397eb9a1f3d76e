#pragma once
#include <QObject>

class QApplication;

// Makes a dialog's parent window the active window again once the dialog has closed and no other
// window took over. A window manager does that by itself; without one (a bare X server, some kiosk
// sessions) the main window stayed inactive after any dialog, so its shortcuts (F5) and every
// tooltip were dead for the rest of the session.
class DialogFocusReturn : public QObject {
public:
    explicit DialogFocusReturn(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
