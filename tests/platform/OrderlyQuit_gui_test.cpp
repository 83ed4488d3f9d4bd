#include "platform/OrderlyQuit.h"
#include "platform/Window.h"
#include "platform/WindowList.h"
#include "support/QtPrinters.h"
#include "support/WindowListReset.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using platform::WindowList;
using platform::WindowRole;

namespace {

// Logs its hiding and closing into a list the test keeps.
class Logged : public platform::Window<QWidget>
{
public:
    Logged(QString name, WindowRole role, QStringList &log)
        : m_role(role)
        , m_log(log)
    {
        setObjectName(name);
    }
    WindowRole windowRole() const override { return m_role; }
    bool Event_CancelClose() override { return refuse; }
    void Event_Close() override { m_log.append(QStringLiteral("close ") + objectName()); }

    bool refuse = false;

protected:
    void hideEvent(QHideEvent *event) override
    {
        if (!m_closing)
            m_log.append(QStringLiteral("hide ") + objectName());
        QWidget::hideEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        m_closing = true;
        Window::closeEvent(event);
        m_closing = event->isAccepted();
    }

private:
    WindowRole m_role;
    QStringList &m_log;
    bool m_closing = false;
};

class OrderlyQuitTest : public testing::Test
{
protected:
    Logged *make(const char *name, WindowRole role, bool visible)
    {
        auto *w = platform::openWindow<Logged>(QString::fromLatin1(name), role, log);
        w->setVisible(visible);
        return w;
    }

    void TearDown() override { deleteAllWindows(); }

    QStringList log;
};

} // namespace

TEST_F(OrderlyQuitTest, ClosesSessionsHiddenOnesTooThenOthersThenTheControllerThenEndsTheLoop)
{
    make("controller", WindowRole::Controller, false);
    make("session1", WindowRole::Session, true);
    make("connect1", WindowRole::Connect, true);
    make("session2", WindowRole::Session, false);
    make("about", WindowRole::Other, true);
    make("connect2", WindowRole::Connect, false);
    log.clear();

    QEventLoop loop;
    bool quit = false;
    QTimer::singleShot(0, [&] { quit = platform::OrderlyQuit::run(); });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "the event loop did not end";
    EXPECT_TRUE(quit);

    // Connect windows are hidden first, then each session closes, then the rest, the controller last;
    // each group front to back (hiding moved the hidden ones to the back).
    EXPECT_EQ(log,
        (QStringList { "hide connect1", "close session2", "close session1", "close connect2", "close about",
            "close connect1", "close controller" }));
    EXPECT_EQ(WindowList::instance().windowCount(), 0);
}

TEST_F(OrderlyQuitTest, WindowThatRefusesStopsTheQuit)
{
    make("controller", WindowRole::Controller, false);
    Logged *session = make("session", WindowRole::Session, true);
    make("other", WindowRole::Other, true);
    session->refuse = true;
    log.clear();

    EXPECT_FALSE(platform::OrderlyQuit::run());
    EXPECT_EQ(WindowList::instance().windowCount(), 3);
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral(", ")).toStdString();
}

TEST_F(OrderlyQuitTest, TheProgramMayClassifyTheWindows)
{
    make("a", WindowRole::Other, true);
    make("b", WindowRole::Other, false);
    make("c", WindowRole::Other, true);
    log.clear();
    const auto classify = [](QWidget *w) {
        if (w->objectName() == QLatin1String("a"))
            return WindowRole::Controller;
        if (w->objectName() == QLatin1String("b"))
            return WindowRole::Session;
        return WindowRole::Other;
    };
    EXPECT_TRUE(platform::OrderlyQuit::run(classify));
    EXPECT_EQ(log, (QStringList { "close b", "close c", "close a" }));
}
