#pragma once

#include "connect/ConnectWin.h"
#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "controller/VorrinWindow.h"
#include "platform/ColonPath.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "support/DataFiles.h"
#include "support/ProgramWindows.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

// The names a session lists, in its order.
inline QStringList listedNames(SessionWin *session)
{
    QStringList names;
    const FileListModel *model = session->FileList->listModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->item(row).Name);
    return names;
}

// Runs the event loop until the condition holds, for at most 20 seconds: a login to a real server takes a while.
inline bool waitFor(const std::function<bool()> &condition)
{
    return waitUntil(condition, 20000);
}

// The application object and its controller as start-up leaves them, but without the start-up
// connection pair, so each test makes exactly the pairs it asks for. `silent` is a server on
// 127.0.0.1 that accepts and never answers: a session started there stays in its login.
class PairFixture : public ::testing::Test
{
protected:
    App app;
    QTcpServer silent;
    VorrinWindow *controller = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(DataPaths::makeFolders());
        ASSERT_NO_FATAL_FAILURE(writeSettingsFile(blankSettings({ { 16, "OnStartUp:Off" } })));
        controller = VorrinWindow::instance();
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    }

    void TearDown() override { closeWindowsControllerLast(controller); }

    QString silentPort() const { return QString::number(silent.serverPort()); }

    // Both halves of a pair, as the controller's timer would run them.
    ConnectWin *makePair()
    {
        controller->new_connectwin_sessionwin();
        controller->NewConnectWindowTimer->fire();
        return controller->NewConnect;
    }

    // A hand-over, as a bookmark or a link file makes it, then the pair.
    ConnectWin *handOver(const QString &host, const QString &port, const QString &type, const QString &path = {})
    {
        controller->bhost = host;
        controller->busername = QStringLiteral("ann");
        controller->bpassword = QStringLiteral("secret pass");
        controller->bport = port;
        controller->binitialpath = path;
        controller->bFTP = type;
        controller->imabookmark = true;
        return makePair();
    }
};
