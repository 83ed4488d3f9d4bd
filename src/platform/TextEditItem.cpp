#include "platform/TextEditItem.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

// Clear removes the selection and nothing else: a line edit's del() would take the next character.
void clearSelection(QLineEdit *edit)
{
    if (edit->hasSelectedText())
        edit->del();
}

template<class Edit> void clearSelection(Edit *edit)
{
    edit->textCursor().removeSelectedText();
}

template<class Edit> void apply(Edit *edit, TextEditItem::Command command)
{
    switch (command) {
    case TextEditItem::Command::Undo:
        edit->undo();
        break;
    case TextEditItem::Command::Cut:
        edit->cut();
        break;
    case TextEditItem::Command::Copy:
        edit->copy();
        break;
    case TextEditItem::Command::Paste:
        edit->paste();
        break;
    case TextEditItem::Command::Clear:
        clearSelection(edit);
        break;
    }
}

} // namespace

TextEditItem::TextEditItem(QString name, QString text, QString keyboardShortcut, Command command)
    : MenuItem(std::move(name), std::move(text), std::move(keyboardShortcut), true, MenuItemKind::Normal)
    , m_command(command)
{ }

QWidget *TextEditItem::focusedTextField()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return nullptr;
}

void TextEditItem::EnableMenu()
{
    Enabled = focusedTextField() != nullptr;
}

void TextEditItem::Action()
{
    QWidget *field = focusedTextField();
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        // A hidden text (a password) is never copied, and so never cut either, as the field's own keys do.
        const bool hidden = line->echoMode() != QLineEdit::Normal;
        if (!hidden || (m_command != Command::Cut && m_command != Command::Copy))
            apply(line, m_command);
    } else if (auto *text = qobject_cast<QTextEdit *>(field)) {
        apply(text, m_command);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        apply(plain, m_command);
    }
}

} // namespace platform
