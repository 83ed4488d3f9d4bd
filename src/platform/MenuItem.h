#pragma once

#include <QIcon>
#include <QKeyCombination>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

// Where the entry belongs: the application menu's About entries, its Preferences entry and its
// Quit entry, or an ordinary entry of its own menu.
enum class MenuItemKind { Normal, AppleMenuItem, PrefsMenuItem, QuitMenuItem };

// A named menu entry; a menu is an entry with entries. The program finds entries by Name alone.
class MenuItem
{
public:
    explicit MenuItem(QString name = {}, QString text = {}, QString keyboardShortcut = {}, bool autoEnable = true,
        MenuItemKind kind = MenuItemKind::Normal);
    virtual ~MenuItem();
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;

    QString Name;
    // The caption; "-" is a separator; an "&" marks the access letter.
    QString Text;
    // "" or "Cmd+", an optional "Shift+", then the key: "Cmd+Shift+N", "Cmd+z", "Cmd+,".
    QString KeyboardShortcut;
    // Off: the entry is disabled at the start of every enabling pass.
    bool AutoEnable = true;
    bool Enabled = true;
    MenuItemKind Kind = MenuItemKind::Normal;
    // Shown before the caption; none when null.
    QIcon Icon;

    bool isSeparator() const { return Text == QLatin1String("-"); }

    MenuItem *Append(std::unique_ptr<MenuItem> item);
    void Remove(int index);
    // Takes the entry at index out of this one without destroying it; nullptr past the end.
    std::unique_ptr<MenuItem> Take(int index);
    int Count() const { return int(m_items.size()); }
    // nullptr past the end.
    MenuItem *Item(int index) const;
    MenuItem *parentItem() const { return m_parent; }
    // This entry or the first below it with that name (letter case ignored); nullptr when none.
    MenuItem *Child(const QString &name);

    // An entry class that runs its own command says so and overrides Action.
    virtual bool hasOwnAction() const { return false; }
    virtual void Action() { }
    // Runs in every enabling pass, after the application's enabling event.
    virtual void EnableMenu() { }

    // The key of KeyboardShortcut with Command as Ctrl; the combination 0 when there is none or the
    // text is not understood.
    QKeyCombination keyCombination() const;
    static QKeyCombination parseShortcut(const QString &shortcut);

    // Expires when the entry is destroyed: a shown menu can outlive the entries it was built from.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }

private:
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    MenuItem *m_parent = nullptr;
    std::vector<std::unique_ptr<MenuItem>> m_items;
};

} // namespace platform
