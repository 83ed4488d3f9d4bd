#pragma once

#include <QCloseEvent>
#include <QWidget>
#include <type_traits>
#include <utility>

namespace platform {

// What the orderly quit and the update installer need to know of a window; the program's windows say
// which they are. SessionDialog: the sheets and windows a session opens (error, progress, new folder,
// rename, restore).
enum class WindowRole {
    Other,
    Controller,
    Session,
    Connect,
    MenuHost,
    SessionDialog,
    BookmarkEditor,
    About,
    Preferences,
};

// The events every window of the program has, reachable from a plain QWidget* of the window list
// through dynamic_cast.
class WindowEvents
{
public:
    virtual ~WindowEvents() = default;

    // Runs once, after construction and registration in the window list, before the factory returns.
    virtual void Event_Open() { }
    // Asked before the window closes; true keeps it open.
    virtual bool Event_CancelClose() { return false; }
    // The window is closing; unless it is kept for reuse, it has already left the window list.
    virtual void Event_Close() { }
    virtual WindowRole windowRole() const { return WindowRole::Other; }
};

// Base of the program's windows: Window<QMainWindow> for document windows, Window<QDialog> for
// sheets and dialogs, Window<QWidget> otherwise. A closed window is deleted and leaves the window
// list at once, so a single-instance accessor makes a new one on its next call. QDialog's accept()
// and reject() delete it too (it leaves the list when deleted); a dialog meant to be shown again
// clears Qt::WA_DeleteOnClose.
template<class QtBase> class Window : public QtBase, public WindowEvents
{
public:
    template<class... Args>
    requires std::is_constructible_v<QtBase, Args...>
    explicit Window(Args &&...args)
        : QtBase(std::forward<Args>(args)...)
    {
        this->setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (Event_CancelClose()) {
            event->ignore();
            return;
        }
        event->accept();
        // A window kept for reuse (WA_DeleteOnClose cleared) only hides, and stays in the list.
        if (this->testAttribute(Qt::WA_DeleteOnClose))
            leaveWindowList(this);
        Event_Close();
        QtBase::closeEvent(event);
    }

private:
    static void leaveWindowList(QWidget *window);
};

// Out of line so this header needs no WindowList.
void removeFromWindowList(QWidget *window);

template<class QtBase> void Window<QtBase>::leaveWindowList(QWidget *window)
{
    removeFromWindowList(window);
}

} // namespace platform
