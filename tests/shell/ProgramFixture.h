#pragma once

#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "controller/VorrinWindow.h"
#include "peers/PyftpdlibServer.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/MenuHost.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionToolbar.h"
#include "session/SessionWin.h"
#include "shell/MenuBar1.h"
#include "shell/Startup.h"
#include "support/DataFiles.h"
#include "support/ProgramWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"
#include "support/WaitUntil.h"
#include "support/WindowListReset.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The program as start-up leaves it, with the start-up setting that opens no connection, so each test
// makes the windows it asks for; and helpers to reach a session logged in to a scripted server.
class ProgramFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
        StoredSettings settings;
        settings.prefs_OnStartUp = QStringLiteral("OnStartUp:Off");
        ASSERT_TRUE(DataPaths::makeFolders());
        ASSERT_TRUE(SettingsFile::write(settingsPath(), settings));
        app = Startup();
        controller = platform::WindowList::instance().find<VorrinWindow>();
        ASSERT_NE(controller, nullptr);
    }

    void TearDown() override
    {
        deleteAllWindows();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Chooses a menu bar entry by its name, as a click on it would.
    void choose(const QString &entry) { app->MenuBar()->choose(app->MenuBar()->find(entry)); }

    // Lets the deferred work of the window list run (the menu host follows it a turn later).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static bool startListing(ScriptedFtpServer &server, const QByteArray &listing)
    {
        if (!server.start())
            return false;
        server.scriptLogin();
        server.answer("PASV", [](ScriptedFtpServer &s, const QByteArray &) { s.reply(s.passiveReply()); });
        server.answer("CWD*", "250 OK");
        server.answer("LIST*", [listing](ScriptedFtpServer &s, const QByteArray &) {
            s.reply("150 Here it comes.");
            s.sendData(listing, [&s] { s.reply("226 Done."); });
        });
        return true;
    }

    // A session window logged in to the server, showing `path`.
    SessionWin *loggedIn(ScriptedFtpServer &server, const QString &path)
    {
        auto *session = platform::openWindow<SessionWin>();
        session->Start(
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"), false, path);
        EXPECT_TRUE(waitUntil([&] {
            return session->session()->isConnected() && session->session()->socket()->IsIdle()
                && session->FileList->listModel()->rowCount() > 0;
        }));
        return session;
    }

    std::unique_ptr<App> app;
    QPointer<VorrinWindow> controller;
};

// The program against a pyftpdlib server of the case's own, with scripted dialogs.
class PeerProgramFixture : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramFixture::SetUp());
        ASSERT_TRUE(server.start({})) << server.errorText().toStdString();
    }

    // A file in the server's folder, its folders made.
    void putServerFile(const QString &name, const QByteArray &bytes)
    {
        writeFile(server.account().localFolder + QLatin1Char('/') + name, bytes);
    }

    PyftpdlibServer server;
    ScriptedDialogs dialogs;
};
