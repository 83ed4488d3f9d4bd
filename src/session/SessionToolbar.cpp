#include "session/SessionToolbar.h"

#include "session/SessionCommands.h"

#include <QAction>
#include <QWidget>

SessionToolbar::SessionToolbar(const SessionCommands &commands, QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("mToolbar"));
    // The window's context menu offers the toolbar by its title; the entry reads what it does.
    setWindowTitle(tr("Toolbar"));
    toggleViewAction()->setText(tr("Show Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addActions({ commands.goBack, commands.root });
    ToolItem2 = addSeparator();
    ToolItem2->setObjectName(QStringLiteral("ToolItem2"));
    addActions({ commands.newFolder, commands.upload, commands.download, commands.restore, commands.refresh });
    // The flexible space keeps Remove at the far end, away from the others.
    auto *space = new QWidget(this);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolItem1 = addWidget(space);
    ToolItem1->setObjectName(QStringLiteral("ToolItem1"));
    addAction(commands.remove);
}

QAction *SessionToolbar::item(int index) const
{
    const QList<QAction *> items = actions();
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

int SessionToolbar::itemCount() const
{
    return int(actions().size());
}
