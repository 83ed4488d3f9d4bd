#include "preferences/PreferencesToolbar.h"

#include "preferences/PreferencePanes.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <iterator>

namespace {

constexpr int IconSize = 32;

// The buttons in pane order.
constexpr QAction *PreferencesToolbar::*Buttons[] = { &PreferencesToolbar::prefstb_general,
    &PreferencesToolbar::prefstb_restore, &PreferencesToolbar::prefstb_network, &PreferencesToolbar::prefstb_advanced };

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
    for (const PreferencePane &pane : PreferencePanes::all) {
        QAction *item = addAction(QIcon(pane.icon()), pane.caption);
        item->setObjectName(pane.buttonName);
        item->setCheckable(true);
        item->setEnabled(true);
        item->setChecked(pane.index == PreferencePanes::General);
        group->addAction(item);
        this->*Buttons[pane.index] = item;
        // Tab reaches the pane buttons and Space presses them, so the panes need no mouse.
        widgetForAction(item)->setFocusPolicy(Qt::TabFocus);
    }
}

QAction *PreferencesToolbar::button(int pane) const
{
    return pane >= 0 && pane < int(std::size(Buttons)) ? this->*Buttons[pane] : nullptr;
}

QWidget *PreferencesToolbar::buttonWidget(QAction *item) const
{
    return item ? widgetForAction(item) : nullptr;
}
