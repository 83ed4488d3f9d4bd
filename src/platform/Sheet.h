#pragma once

class QDialog;
class QWidget;

namespace platform {

enum class SheetKind {
    // Waits for an answer: it takes the keyboard when its window has it, and the window's content and
    // toolbars wait until it goes.
    Question,
    // Only shows progress: it never takes the keyboard, and the window stays usable behind it.
    Progress,
};

// Shows a dialog as a sheet on a window: a window of its own that the window manager keeps above the
// other, titled as that window is (also as its title changes), with the buttons the dialog's own flags ask
// for. It is not modal in Qt's sense: a window-modal dialog would block the window's menu bar, close box and
// keys too, which stay usable behind a sheet. Whenever the sheet hides, the window's focus widget gets the
// keyboard back, and the window is activated again when the sheet had the keyboard.
void showSheet(QDialog *sheet, QWidget *window, SheetKind kind);

// Whether a sheet that waits for an answer is shown on the window.
bool hasQuestionSheet(const QWidget *window);

// After a dialog on the window closed: the window is activated again unless another window already took the
// keyboard. The window manager would otherwise hand it to whichever window had it last, often another one.
void giveKeyboardBack(QWidget *window);

} // namespace platform
