#include "preferences/PreferencesToolbar.h"

#include "preferences/PreferencePanes.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>

namespace {

constexpr int IconSize = 32;

} // namespace

PreferencesToolbar::PreferencesToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("mToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(IconSize, IconSize));
    Constructor();
    connect(this, &QToolBar::actionTriggered, this, &PreferencesToolbar::Action);
}

void PreferencesToolbar::Constructor()
{
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    QAction **buttons[] = { &prefstb_general, &prefstb_restore, &prefstb_network, &prefstb_advanced };
    for (const PreferencePane &pane : PreferencePanes::all) {
        QAction *item = addAction(QIcon(pane.icon()), pane.caption);
        item->setObjectName(pane.buttonName);
        item->setCheckable(true);
        item->setEnabled(true);
        item->setChecked(pane.index == PreferencePanes::General);
        group->addAction(item);
        *buttons[pane.index] = item;
    }
}

QAction *PreferencesToolbar::button(int pane) const
{
    switch (pane) {
    case 0:
        return prefstb_general;
    case 1:
        return prefstb_restore;
    case 2:
        return prefstb_network;
    case 3:
        return prefstb_advanced;
    default:
        return nullptr;
    }
}

QWidget *PreferencesToolbar::buttonWidget(QAction *item) const
{
    return item ? widgetForAction(item) : nullptr;
}
