#pragma once

#include "platform/WindowList.h"

#include <QList>
#include <QPointer>

// Deletes every window of the window list, so the next case starts with none. Deleting a window
// deletes its sheets with it, hence the guarded pointers.
inline void deleteAllWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : platform::WindowList::instance().windows())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}
