#pragma once

#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "controller/VorrinWindow.h"
#include "dialogs/ErrorWin.h"
#include "peers/PeerAccount.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"
#include "shell/App.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A controller that opens no connection of its own, and helpers to make, drive and read session windows.
class SessionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
        m_app = std::make_unique<App>();
        StoredSettings settings;
        settings.prefs_OnStartUp = QStringLiteral("OnStartUp:Off");
        ASSERT_TRUE(DataPaths::makeFolders());
        ASSERT_TRUE(SettingsFile::write(platform::ColonPath::resolve(DataPaths::SettingsFile), settings));
        controller = VorrinWindow::instance();
    }

    void TearDown() override
    {
        for (const QPointer<SessionWin> &session : m_sessions) {
            if (session)
                session->close();
        }
        if (controller)
            controller->close();
        QCoreApplication::processEvents();
        m_app.reset();
    }

    SessionWin *newSession()
    {
        auto *session = platform::openWindow<SessionWin>();
        m_sessions.append(session);
        return session;
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = 10000) { return waitUntil(condition, ms); }

    static void start(SessionWin *session, const PeerAccount &account, const QString &path)
    {
        session->Start(account.host, account.port, account.user, account.password, account.secure, path);
    }

    // Waits until the session shows path, its listing read; a real server's TLS login takes its time.
    static bool listed(SessionWin *session, const QString &path)
    {
        return waitFor(
            [&] { return session->session()->path() == path && session->session()->socket()->IsIdle(); }, 20000);
    }

    // The error sheets on a session, oldest first.
    static QList<ErrorWin *> errorSheets(SessionWin *session)
    {
        QList<ErrorWin *> sheets;
        for (QWidget *w : platform::WindowList::instance().windows()) {
            if (auto *sheet = dynamic_cast<ErrorWin *>(w); sheet && sheet->parentWidget() == session)
                sheets.prepend(sheet);
        }
        return sheets;
    }

    // The first error sheet's message, to explain a session that did not get where it should.
    static std::string firstErrorText(SessionWin *session)
    {
        const QList<ErrorWin *> sheets = errorSheets(session);
        return sheets.isEmpty() ? std::string() : sheets.first()->MessageField->text().toStdString();
    }

    static QStringList rowNames(SessionWin *session)
    {
        QStringList names;
        const FileListModel *model = session->FileList->listModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->item(row).Name);
        return names;
    }

    static int rowOf(SessionWin *session, const QString &name) { return int(rowNames(session).indexOf(name)); }

    // Selects the rows of these names, and only them; the case fails when one is not listed.
    static void selectRows(SessionWin *session, const QStringList &names)
    {
        session->FileList->clearSelection();
        for (const QString &name : names) {
            const int row = rowOf(session, name);
            ASSERT_GE(row, 0) << name.toStdString();
            session->FileList->selectionModel()->select(
                session->FileList->listModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    static void selectRow(SessionWin *session, int row)
    {
        FileListView *list = session->FileList;
        list->selectionModel()->setCurrentIndex(
            list->listModel()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QPointer<VorrinWindow> controller;

private:
    std::unique_ptr<App> m_app;
    QList<QPointer<SessionWin>> m_sessions;
};
