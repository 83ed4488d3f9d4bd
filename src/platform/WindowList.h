#pragma once

#include "platform/Window.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace platform {

// The program's windows from front to back. A new window goes in front; showing, raising or
// activating one moves it to the front; hiding one moves it to the back. A sheet (a dialog whose parent is
// a listed window) always lies right behind its parent: showing it leaves its parent's place alone, raising
// or activating it brings the parent to the front. Walks see hidden windows too. A window leaves
// the list when it closes or is destroyed.
class WindowList : public QObject
{
    Q_OBJECT
public:
    static WindowList &instance();

    // Registers a window in front of all others (a sheet: right behind its parent).
    void add(QWidget *window);
    void remove(QWidget *window);
    bool contains(const QWidget *window) const;

    // Front to back, hidden windows included.
    QList<QWidget *> windows() const;
    int windowCount() const;
    // The window at a position (0 = front-most), nullptr past the end.
    QWidget *window(int index) const;
    QWidget *frontMost() const;
    // The window the keyboard goes to: the one last activated or shown (for a sheet: its window) while it is
    // visible, else the front-most one. Menu commands act on it, never on a window raised or left in front
    // without the keyboard.
    QWidget *keyWindow() const;

    // Whether a sheet is shown on that window.
    bool hasShownSheet(const QWidget *window) const;

    // The first window, front to back, of class T that matches; nullptr when none does.
    template<class T> T *find(const std::function<bool(T *)> &match = {}) const
    {
        for (QWidget *w : windows()) {
            if (auto *t = dynamic_cast<T *>(w); t && (!match || match(t)))
                return t;
        }
        return nullptr;
    }

signals:
    // The order or the membership changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowList() = default;
    void toFront(QWidget *window, bool withParent);
    void toBack(QWidget *window);
    void forget(QObject *destroyed);
    static QWidget *sheetParent(const QWidget *window);
    void takesKeyboard(QWidget *window);

    QList<QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_keyWindow;
};

// Constructs a window, registers it in the window list, then runs its open event before returning.
template<class W, class... Args> W *openWindow(Args &&...args)
{
    auto *window = new W(std::forward<Args>(args)...);
    WindowList::instance().add(window);
    window->Event_Open();
    return window;
}

// The open window of class W (already while its own open event runs), else a new one.
template<class W> W *singleInstance()
{
    if (W *open = WindowList::instance().find<W>())
        return open;
    return openWindow<W>();
}

} // namespace platform
