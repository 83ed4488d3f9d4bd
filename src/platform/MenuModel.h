#pragma once

#include "platform/MenuItem.h"

#include <QHash>
#include <QObject>
#include <functional>

class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// The menu bar of the application as a model of named entries; handlers are bound by entry name.
// Before a menu is shown and before a key press is matched against the shortcuts, an enabling pass
// disables every entry whose AutoEnable is off and then raises the enabling event. Key presses
// reach the entries through one dispatcher: Qt's own shortcuts are not used.
class MenuModel : public QObject
{
    Q_OBJECT
public:
    explicit MenuModel(QObject *parent = nullptr);
    ~MenuModel() override;

    // The bar; its entries are the menus.
    MenuItem &root() { return m_root; }
    MenuItem *find(const QString &name) { return m_root.Child(name); }

    // The handler of the entry of that name; its result is not used.
    void addMenuHandler(const QString &name, std::function<bool()> handler);
    void setEnablingEvent(std::function<void()> event);

    void runEnablingPass();
    // Runs the entry's command: its own action, else its handler. A Quit entry then asks to quit.
    void choose(MenuItem *item);

    // The first enabled entry with that key that has a command (own action or handler), as the
    // last enabling pass left them.
    MenuItem *shortcutTarget(QKeyCombination key);
    // Runs the enabling pass and the entry the key reaches; false when none, or while an
    // application-modal dialog is open.
    bool dispatchKey(const QKeyEvent &event);
    // Sends every key press of the application through dispatchKey first.
    void installShortcutDispatcher();

    // A menu bar for a window, built from the model; each menu is rebuilt, after an enabling pass,
    // every time it opens. The About, Preferences and Quit entries are gathered in a first menu of
    // that title when one is set.
    QMenuBar *createMenuBar(QWidget *parent);
    void setApplicationMenuTitle(const QString &title) { m_appMenuTitle = title; }
    // Gives every document window (a session window) a menu bar as it joins the window list, before it
    // shows; the window grows by the bar's height, so its content keeps its size.
    void showInDocumentWindows();

signals:
    // A Quit entry was chosen and its handler has run.
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasCommand(const MenuItem *item) const;
    void giveMenuBars();
    void fillMenu(QMenu *menu, MenuItem *menuItem);
    void fillApplicationMenu(QMenu *menu);
    void addAction(QMenu *menu, MenuItem *item);

    MenuItem m_root;
    QHash<QString, std::function<bool()>> m_handlers;
    std::function<void()> m_enablingEvent;
    QString m_appMenuTitle;
};

} // namespace platform
