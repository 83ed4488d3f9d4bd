#include "platform/MenuModel.h"

#include "platform/WindowList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace platform {

namespace {

template<class Visit> void forEachItem(MenuItem &item, const Visit &visit)
{
    for (int i = 0; i < item.Count(); ++i) {
        MenuItem *child = item.Item(i);
        visit(*child);
        forEachItem(*child, visit);
    }
}

QKeyCombination keyOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers
        = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(modifiers, Qt::Key(event.key()));
}

} // namespace

MenuModel::MenuModel(QObject *parent)
    : QObject(parent)
{ }

MenuModel::~MenuModel() = default;

void MenuModel::addMenuHandler(const QString &name, std::function<bool()> handler)
{
    m_handlers.emplace(name.toLower(), std::move(handler));
}

void MenuModel::setEnablingEvent(std::function<void()> event)
{
    m_enablingEvent = std::move(event);
}

void MenuModel::runEnablingPass()
{
    forEachItem(m_root, [](MenuItem &item) {
        if (!item.AutoEnable)
            item.Enabled = false;
    });
    if (m_enablingEvent)
        m_enablingEvent();
    forEachItem(m_root, [](MenuItem &item) { item.EnableMenu(); });
}

bool MenuModel::hasCommand(const MenuItem *item) const
{
    return item->hasOwnAction() || m_handlers.contains(item->Name.toLower());
}

void MenuModel::choose(MenuItem *item)
{
    if (!item)
        return;
    const bool quit = item->Kind == MenuItemKind::QuitMenuItem;
    if (item->hasOwnAction()) {
        item->Action();
    } else if (const auto handler = m_handlers.constFind(item->Name.toLower()); handler != m_handlers.cend()) {
        // A copy: the handler may replace the handlers.
        const std::function<bool()> run = *handler;
        run();
    }
    if (quit)
        emit quitRequested();
}

MenuItem *MenuModel::shortcutTarget(QKeyCombination key)
{
    MenuItem *target = nullptr;
    forEachItem(m_root, [&](MenuItem &item) {
        if (!target && item.Enabled && !item.isSeparator() && item.keyCombination() == key && hasCommand(&item))
            target = &item;
    });
    return target;
}

bool MenuModel::dispatchKey(const QKeyEvent &event)
{
    if (event.key() == 0 || event.key() == Qt::Key_unknown)
        return false;
    // An application-modal dialog waits for its answer: no command runs under it, its keys are its own.
    if (const QWidget *modal = QApplication::activeModalWidget();
        modal && modal->windowModality() == Qt::ApplicationModal)
        return false;
    const QKeyCombination key = keyOf(event);
    bool known = false;
    forEachItem(
        m_root, [&](MenuItem &item) { known = known || (!item.isSeparator() && item.keyCombination() == key); });
    if (!known)
        return false;
    runEnablingPass();
    MenuItem *target = shortcutTarget(key);
    if (!target)
        return false;
    choose(target);
    return true;
}

void MenuModel::installShortcutDispatcher()
{
    qApp->installEventFilter(this);
}

bool MenuModel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && dispatchKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

QMenuBar *MenuModel::createMenuBar(QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    if (!m_appMenuTitle.isEmpty()) {
        QMenu *menu = bar->addMenu(m_appMenuTitle);
        fillApplicationMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            runEnablingPass();
            fillApplicationMenu(menu);
        });
    }
    for (int i = 0; i < m_root.Count(); ++i) {
        MenuItem *menuItem = m_root.Item(i);
        QMenu *menu = bar->addMenu(menuItem->Text);
        fillMenu(menu, menuItem);
        // The menus of the bar stay; their entries may change, so each opening rebuilds them.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, name = menuItem->Name] {
            runEnablingPass();
            fillMenu(menu, find(name));
        });
    }
    return bar;
}

void MenuModel::showInDocumentWindows()
{
    connect(&WindowList::instance(), &WindowList::changed, this, &MenuModel::giveMenuBars);
    giveMenuBars();
}

void MenuModel::giveMenuBars()
{
    for (QWidget *w : WindowList::instance().windows()) {
        const auto *events = dynamic_cast<const WindowEvents *>(w);
        auto *window = qobject_cast<QMainWindow *>(w);
        if (!events || events->windowRole() != WindowRole::Session || !window || window->menuWidget())
            continue;
        QMenuBar *bar = createMenuBar(window);
        window->setMenuBar(bar);
        window->resize(window->width(), window->height() + bar->sizeHint().height());
    }
}

void MenuModel::fillMenu(QMenu *menu, MenuItem *menuItem)
{
    menu->clear();
    for (QMenu *submenu : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    if (!menuItem)
        return;
    for (int i = 0; i < menuItem->Count(); ++i) {
        MenuItem *item = menuItem->Item(i);
        if (!m_appMenuTitle.isEmpty() && item->Kind != MenuItemKind::Normal)
            continue;
        if (item->isSeparator())
            menu->addSeparator();
        else if (item->Count() > 0)
            fillMenu(menu->addMenu(item->Text), item);
        else
            addAction(menu, item);
    }
}

void MenuModel::fillApplicationMenu(QMenu *menu)
{
    menu->clear();
    QList<MenuItem *> about, preferences, quit;
    forEachItem(m_root, [&](MenuItem &item) {
        if (item.Kind == MenuItemKind::AppleMenuItem)
            about.append(&item);
        else if (item.Kind == MenuItemKind::PrefsMenuItem)
            preferences.append(&item);
        else if (item.Kind == MenuItemKind::QuitMenuItem)
            quit.append(&item);
    });
    for (const QList<MenuItem *> &group : { about, preferences, quit }) {
        if (group.isEmpty())
            continue;
        if (!menu->isEmpty())
            menu->addSeparator();
        for (MenuItem *item : group)
            addAction(menu, item);
    }
}

void MenuModel::addAction(QMenu *menu, MenuItem *item)
{
    QString text = item->Text;
    // The key is shown, not bound: key presses go through dispatchKey alone.
    if (const QKeyCombination key = item->keyCombination(); key.toCombined() != 0)
        text += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction *action = menu->addAction(text);
    if (!item->Icon.isNull())
        action->setIcon(item->Icon);
    action->setEnabled(item->Enabled);
    // An entry that nothing acts on shows disabled, whatever its AutoEnable lets it be.
    if (!hasCommand(item))
        action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, item, alive = item->lifetime()] {
        if (!alive.expired())
            choose(item);
    });
}

} // namespace platform
