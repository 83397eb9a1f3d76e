#include "dialogfocus.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

DialogFocusReturn::DialogFocusReturn(QApplication* app) : QObject(app)
{
    app->installEventFilter(this);
}

bool DialogFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || !dialog->parentWidget())
        return false;
    // Once the hide has been handled: a window the user went on to (another dialog) keeps its turn.
    QPointer<QWidget> closed = dialog;
    QPointer<QWidget> parent = dialog->parentWidget()->window();
    QTimer::singleShot(0, this, [closed, parent] {
        const QWidget* active = QApplication::activeWindow();
        if (parent && parent->isVisible() && (!active || active == closed || !active->isVisible()))
            parent->activateWindow();
    });
    return false;
}
