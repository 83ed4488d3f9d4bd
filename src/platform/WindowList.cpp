#include "platform/WindowList.h"

#include <QEvent>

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
        toFront(window);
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

bool WindowList::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::ZOrderChange:
            toFront(window);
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

void WindowList::toFront(QWidget *window)
{
    const qsizetype at = m_windows.indexOf(window);
    if (at < 0)
        return;
    qsizetype target = 0;
    if (QWidget *parent = sheetParent(window)) {
        // A sheet goes right behind its parent, which keeps its place.
        m_windows.removeAt(at);
        target = m_windows.indexOf(parent) + 1;
    } else {
        m_windows.removeAt(at);
    }
    m_windows.insert(target, window);
    if (target != at)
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

QWidget *WindowList::sheetParent(const QWidget *window)
{
    const bool sheet = window->windowModality() == Qt::WindowModal || window->windowType() == Qt::Sheet;
    QWidget *parent = window->parentWidget();
    if (!sheet || !parent)
        return nullptr;
    QWidget *parentWindow = parent->window();
    return instance().contains(parentWindow) ? parentWindow : nullptr;
}

} // namespace platform
