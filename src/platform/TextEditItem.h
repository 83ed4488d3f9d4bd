#pragma once

#include "platform/MenuItem.h"

class QWidget;

namespace platform {

// An Edit menu entry: the platform's own text editing, on the text field that has the focus. It is
// enabled exactly while a text field has the focus, so its key reaches the field before any other
// entry that shares it (Command-Z is also Go Back, Command-X Go to Root), and passes on otherwise.
class TextEditItem : public MenuItem
{
public:
    enum class Command { Undo, Cut, Copy, Paste, Clear };

    TextEditItem(QString name, QString text, QString keyboardShortcut, Command command);

    bool hasOwnAction() const override { return true; }
    void Action() override;
    void EnableMenu() override;

    // The line edit or text edit that has the focus; nullptr when none has.
    static QWidget *focusedTextField();

private:
    Command m_command;
};

} // namespace platform
