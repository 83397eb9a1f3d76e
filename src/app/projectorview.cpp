#include "projectorview.h"
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include "classviewwindow.h"
#include "session.h"

ProjectorView::ProjectorView(const Session& session, QWidget* parent) : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("ProjectorView"));
    setWindowTitle(QStringLiteral("Brovant - Großanzeige"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers every pixel
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 180);
    setToolTip(QStringLiteral("Großanzeige: F11 oder Esc kehrt zum Hauptfenster zurück, "
                              "ein Doppelklick wechselt zwischen Vollbild und Fenster."));
    m_values = CurrentProjectorValues(m_session);
    ensureLayout();
    connect(&m_session.latestReads(), &LatestReads::changed, this, &ProjectorView::refresh);
    connect(&m_session.connectionState(), &ConnectionState::changed, this, &ProjectorView::refresh);
    // A quarter of a second: a value turns grey at most that long after its second has passed.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setInterval(250);
    connect(m_ageTimer, &QTimer::timeout, this, &ProjectorView::refresh);
}

void ProjectorView::ensureLayout()
{
    const bool simulated = SimulatedLook(m_values.mode);
    if (m_layout.size != size() || m_layout.ratio != devicePixelRatioF() || m_layout.simulatedLook != simulated
        || !m_layout.volt)
        m_layout = LayoutProjector(size(), devicePixelRatioF(), simulated);
}

void ProjectorView::open(QScreen* screen)
{
    m_values = CurrentProjectorValues(m_session);
    m_open = true;
    m_ageTimer->start();
    if (screen) {
        // Placed on the screen first, so that full screen fills that screen and no other.
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void ProjectorView::toggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
        // A window of half the screen that the teacher can move and resize.
        if (const QScreen* s = screen())
            setGeometry(QRect(QPoint(0, 0), s->availableGeometry().size() / 2).translated(s->availableGeometry().topLeft() + QPoint(40, 40)));
    } else {
        showFullScreen();
    }
}

void ProjectorView::refresh()
{
    if (!m_open)
        return;  // open() takes the values anew
    const ProjectorValues now = CurrentProjectorValues(m_session);
    if (now == m_values)
        return;
    const QList<QRect> areas = ProjectorChangedAreas(m_layout, m_values, now);
    m_values = now;
    ensureLayout();
    for (const QRect& r : areas)
        update(r);
}

void ProjectorView::paintEvent(QPaintEvent* event)
{
    // A move to a screen with another pixel ratio draws the characters anew.
    ensureLayout();
    QPainter p(this);
    PaintProjector(p, m_layout, m_values, event->rect());
    if (!m_qrShown.isEmpty())
        paintQr(p);
}

void ProjectorView::paintQr(QPainter& p)
{
    // The class view switched off meanwhile: the code leads nowhere any more.
    if (!m_qrText || m_qrText() != m_qrShown) {
        m_qrShown.clear();
        update();
        return;
    }
    // As large as the view allows, with the address below it (in a size that fits), on white.
    const int textHeight = std::max(16, height() / 24);
    QFont f = font();
    f.setPixelSize(textHeight);
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(m_qrShown) > width() * 19 / 20)
        f.setPixelSize(f.pixelSize() - 1);
    const int textWidth = QFontMetrics(f).horizontalAdvance(m_qrShown) + textHeight / 2;
    const int side = std::min(width(), height() - 2 * textHeight) * 9 / 10;
    const QImage code = ClassViewQrImage(m_qrShown, 1);
    if (code.isNull() || side <= 0)
        return;
    const int module = std::max(1, side / code.width());
    const QSize size = code.size() * module;
    const QRect box(QPoint((width() - size.width()) / 2, (height() - size.height() - textHeight * 2) / 2), size);
    const QRect text(width() / 2 - textWidth / 2, box.bottom(), textWidth, textHeight * 2);
    p.fillRect(box.adjusted(-textHeight / 2, -textHeight / 2, textHeight / 2, 0).united(text), Qt::white);
    p.drawImage(box, code);  // one module to `module` pixels, without smoothing
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignCenter, m_qrShown);
}

void ProjectorView::resizeEvent(QResizeEvent* event)
{
    ensureLayout();
    QWidget::resizeEvent(event);
}

void ProjectorView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Q && m_qrText) {
        m_qrShown = m_qrShown.isEmpty() ? m_qrText() : QString();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectorView::mouseDoubleClickEvent(QMouseEvent* event)
{
    toggleFullScreen();
    QWidget::mouseDoubleClickEvent(event);
}

void ProjectorView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    m_open = false;
    m_ageTimer->stop();
    emit closed();
}
