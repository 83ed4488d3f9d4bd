#include "platform/WindowList.h"

#include <QEvent>
#include <algorithm>

namespace platform {

void removeFromWindowList(QWidget *window)
{
    WindowList::instance().remove(window);
}

WindowList &WindowList::instance()
{
    static WindowList list;
    return list;
}

void WindowList::add(QWidget *window)
{
    if (!window || contains(window))
        return;
    m_windows.prepend(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    if (sheetParent(window))
        toFront(window, false);
    emit changed();
}

void WindowList::remove(QWidget *window)
{
    const auto removed = m_windows.removeIf([window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    if (removed == 0)
        return;
    if (window) {
        window->removeEventFilter(this);
        disconnect(window, &QObject::destroyed, this, nullptr);
    }
    emit changed();
}

void WindowList::forget(QObject *destroyed)
{
    // Only the address is left of a destroyed window.
    if (m_windows.removeIf([destroyed](const QPointer<QWidget> &w) { return w.isNull() || w == destroyed; }) > 0)
        emit changed();
}

bool WindowList::contains(const QWidget *window) const
{
    return std::any_of(
        m_windows.cbegin(), m_windows.cend(), [window](const QPointer<QWidget> &w) { return w == window; });
}

QList<QWidget *> WindowList::windows() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &w : m_windows) {
        if (w)
            result.append(w.data());
    }
    return result;
}

int WindowList::windowCount() const
{
    return int(windows().size());
}

QWidget *WindowList::window(int index) const
{
    const QList<QWidget *> all = windows();
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

QWidget *WindowList::frontMost() const
{
    return window(0);
}

QWidget *WindowList::keyWindow() const
{
    if (m_keyWindow && m_keyWindow->isVisible() && contains(m_keyWindow))
        return m_keyWindow;
    return frontMost();
}

void WindowList::takesKeyboard(QWidget *window)
{
    QWidget *parent = sheetParent(window);
    m_keyWindow = parent ? parent : window;
}

bool WindowList::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (window) {
        switch (event->type()) {
        case QEvent::Show:
            toFront(window, false);
            // A window the program shows is where the user goes next; a sheet keeps its window's place.
            if (!sheetParent(window))
                takesKeyboard(window);
            break;
        case QEvent::WindowActivate:
            toFront(window, true);
            takesKeyboard(window);
            break;
        case QEvent::ZOrderChange:
            toFront(window, true);
            break;
        case QEvent::Hide:
            toBack(window);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowList::toFront(QWidget *window, bool withParent)
{
    const qsizetype at = m_windows.indexOf(window);
    if (at < 0)
        return;
    QWidget *parent = sheetParent(window);
    // Raising or activating a sheet brings its window forward; showing one does not.
    if (parent && withParent)
        toFront(parent, true);
    m_windows.removeAt(at);
    // A sheet goes right behind its parent.
    const qsizetype target = parent ? m_windows.indexOf(parent) + 1 : 0;
    m_windows.insert(target, window);
    emit changed();
}

void WindowList::toBack(QWidget *window)
{
    const qsizetype at = m_windows.indexOf(window);
    if (at < 0 || at == m_windows.size() - 1)
        return;
    m_windows.removeAt(at);
    m_windows.append(window);
    emit changed();
}

bool WindowList::hasShownSheet(const QWidget *window) const
{
    for (const QWidget *w : m_windows) {
        if (w && w->isVisible() && sheetParent(w) == window)
            return true;
    }
    return false;
}

QWidget *WindowList::sheetParent(const QWidget *window)
{
    // A dialog on one of the listed windows: the program's sheets are dialogs of their window, modal or not.
    const bool sheet = window->windowModality() == Qt::WindowModal || window->windowType() == Qt::Sheet
        || window->windowType() == Qt::Dialog;
    QWidget *parent = window->parentWidget();
    if (!sheet || !parent)
        return nullptr;
    QWidget *parentWindow = parent->window();
    return instance().contains(parentWindow) ? parentWindow : nullptr;
}

} // namespace platform
