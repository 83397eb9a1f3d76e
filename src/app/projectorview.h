#pragma once
#include <QWidget>
#include <functional>
#include "projectorpicture.h"

class QScreen;
class QTimer;

// The projector view ("Großanzeige"): a window of its own that shows the two voltages, the
// inputs, the outputs and the connection state as large as it is. It only shows what the link
// read last and never asks the device itself (the window's polling reads for it); a value read
// more than a second ago is shown greyed with its age. F11, Esc or closing it returns to the main
// window; a double click switches between full screen and a window that can be resized.
class ProjectorView : public QWidget {
    Q_OBJECT
public:
    // Shows what `session`'s link read last and its connection state.
    explicit ProjectorView(const Session& session, QWidget* parent = nullptr);

    // Shows the view full screen on `screen` (the main window's).
    void open(QScreen* screen);
    void toggleFullScreen();
    // Between open() and closing; a view that is closing counts as closed already.
    bool isOpen() const { return m_open; }

    // The class view's address while it is on (empty while off): Q shows it as a large QR code
    // over the picture, Q again hides it.
    void setQrText(std::function<QString()> text) { m_qrText = std::move(text); }
    bool qrShown() const { return !m_qrShown.isEmpty(); }

    const ProjectorValues& shownValues() const { return m_values; }
    const ProjectorLayout& pictureLayout() const { return m_layout; }

signals:
    void closed();  // by F11, Esc or the window's close button

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Takes the latest values and repaints the parts that changed.
    void refresh();
    // The layout for the view's size, pixel ratio and the look of the shown values, when it differs.
    void ensureLayout();

    void paintQr(QPainter& p);

    std::function<QString()> m_qrText;
    QString m_qrShown;  // the address whose QR code is shown; empty: none
    const Session& m_session;
    ProjectorValues m_values;
    ProjectorLayout m_layout;
    QTimer* m_ageTimer;  // values grow old without a read: their look is checked while open
    bool m_open = false;
};
