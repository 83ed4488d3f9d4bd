#include "platform/OrderlyQuit.h"

#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>

namespace platform {

namespace {

bool quitting = false;

// Closes the windows of one role, hidden ones too; false when one refused.
bool closeAll(const OrderlyQuit::Classify &classify, const std::function<bool(WindowRole)> &which)
{
    QList<QPointer<QWidget>> targets;
    for (QWidget *w : WindowList::instance().windows()) {
        if (which(classify(w)))
            targets.append(w);
    }
    for (const QPointer<QWidget> &w : targets) {
        // An earlier close may have taken this one with it.
        if (w && WindowList::instance().contains(w) && !w->close())
            return false;
    }
    return true;
}

} // namespace

WindowRole OrderlyQuit::roleOf(QWidget *window)
{
    const auto *events = dynamic_cast<const WindowEvents *>(window);
    return events ? events->windowRole() : WindowRole::Other;
}

bool OrderlyQuit::running()
{
    return quitting;
}

bool OrderlyQuit::run(const Classify &classify)
{
    const QScopedValueRollback inQuit(quitting, true);
    const Classify role = classify ? classify : Classify(&OrderlyQuit::roleOf);
    for (QWidget *w : WindowList::instance().windows()) {
        if (role(w) == WindowRole::Connect)
            w->hide();
    }
    if (!closeAll(role, [](WindowRole r) { return r == WindowRole::Session; }))
        return false;
    if (!closeAll(role, [](WindowRole r) { return r != WindowRole::Controller; }))
        return false;
    if (!closeAll(role, [](WindowRole r) { return r == WindowRole::Controller; }))
        return false;
    // exit(), not quit(): it ends the loop whatever runs it, and asks no window again.
    QCoreApplication::exit(0);
    return true;
}

} // namespace platform
