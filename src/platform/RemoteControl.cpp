#include "platform/RemoteControl.h"

#include "platform/WindowList.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

struct Press
{
    QPointer<QWidget> widget;
    QPointF local;
    QPointF global;
};

Press &lastPress()
{
    static Press press;
    return press;
}

void send(QWidget *widget, QEvent::Type type, const QPointF &local, const QPointF &global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

bool RemoteControl::MacMouseClick(double x, double y, bool updateMouseCursorPosition, bool MouseButton1, bool)
{
    const QPoint point(qRound(x), qRound(y));
    if (updateMouseCursorPosition)
        QCursor::setPos(point);
    Press &press = lastPress();
    if (!MouseButton1) {
        // The release goes where the press went, so the click completes there.
        if (!press.widget)
            return false;
        send(press.widget, QEvent::MouseButtonRelease, press.local, press.global, Qt::NoButton);
        press = {};
        return true;
    }
    // QApplication::widgetAt only finds the program's own widgets.
    QWidget *widget = QApplication::widgetAt(point);
    if (!widget)
        return false;
    press = { widget, widget->mapFromGlobal(QPointF(point)), QPointF(point) };
    send(widget, QEvent::MouseButtonPress, press.local, press.global, Qt::LeftButton);
    return true;
}

void RemoteControl::MacFrontProcessName(const QString &)
{
    for (QWidget *w : WindowList::instance().windows()) {
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

} // namespace platform
