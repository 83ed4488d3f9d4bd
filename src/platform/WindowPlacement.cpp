#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

class KeepPosition : public QObject
{
public:
    KeepPosition(QWidget *window, QPoint position)
        : QObject(window)
        , m_position(position)
    {
        window->installEventFilter(this);
        QTimer::singleShot(KeepMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Move && window->pos() != m_position) {
            window->removeEventFilter(this);
            deleteLater();
            window->move(m_position);
        }
        return false;
    }

private:
    static constexpr int KeepMs = 2000;
    QPoint m_position;
};

} // namespace

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void showAgainAt(QWidget *window, QPoint position)
{
    window->move(position);
    window->show();
    new KeepPosition(window, position);
}

} // namespace platform
