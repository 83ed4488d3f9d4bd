#pragma once

#include "controller/VorrinWindow.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

// The program's windows of class T, front to back, hidden ones included.
template<class T> QList<T *> windowsOf()
{
    QList<T *> found;
    for (QWidget *w : platform::WindowList::instance().windows()) {
        if (auto *t = dynamic_cast<T *>(w))
            found.append(t);
    }
    return found;
}

// A case's end as the program's: every window closes (its close event runs), the controller last, so it
// writes the settings; then the windows are deleted.
inline void closeWindowsControllerLast(VorrinWindow *controller)
{
    const QList<QWidget *> windows = platform::WindowList::instance().windows();
    for (QWidget *w : windows) {
        if (!dynamic_cast<VorrinWindow *>(w))
            w->close();
    }
    if (controller)
        controller->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
