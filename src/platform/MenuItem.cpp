#include "platform/MenuItem.h"

#include <utility>

namespace platform {

MenuItem::MenuItem(QString name, QString text, QString keyboardShortcut, bool autoEnable, MenuItemKind kind)
    : Name(std::move(name))
    , Text(std::move(text))
    , KeyboardShortcut(std::move(keyboardShortcut))
    , AutoEnable(autoEnable)
    , Kind(kind)
{ }

MenuItem::~MenuItem() = default;

MenuItem *MenuItem::Append(std::unique_ptr<MenuItem> item)
{
    item->m_parent = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void MenuItem::Remove(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

std::unique_ptr<MenuItem> MenuItem::Take(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    std::unique_ptr<MenuItem> item = std::move(m_items[std::size_t(index)]);
    m_items.erase(m_items.begin() + index);
    item->m_parent = nullptr;
    return item;
}

MenuItem *MenuItem::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[std::size_t(index)].get() : nullptr;
}

MenuItem *MenuItem::Child(const QString &name)
{
    if (Name.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto &item : m_items) {
        if (MenuItem *found = item->Child(name))
            return found;
    }
    return nullptr;
}

QKeyCombination MenuItem::keyCombination() const
{
    return parseShortcut(KeyboardShortcut);
}

QKeyCombination MenuItem::parseShortcut(const QString &shortcut)
{
    static const QString command = QStringLiteral("Cmd+");
    static const QString shift = QStringLiteral("Shift+");
    const QKeyCombination none = QKeyCombination::fromCombined(0);
    if (!shortcut.startsWith(command, Qt::CaseInsensitive))
        return none;
    QString rest = shortcut.mid(command.size());
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    if (rest.size() > 1 && rest.startsWith(shift, Qt::CaseInsensitive)) {
        modifiers |= Qt::ShiftModifier;
        rest = rest.mid(shift.size());
    }
    if (rest.size() != 1)
        return none;
    // Qt names a letter key by its capital; "Cmd+z" and "Cmd+Z" are the same key.
    const QChar key = rest.at(0).toUpper();
    if (key.unicode() < 0x20 || key.unicode() > 0x7e)
        return none;
    return QKeyCombination(modifiers, Qt::Key(key.unicode()));
}

} // namespace platform
