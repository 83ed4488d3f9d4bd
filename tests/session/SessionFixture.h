#pragma once

#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "controller/VorrinWindow.h"
#include "dialogs/ErrorWin.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/WindowList.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "session/SessionWin.h"
#include "shell/App.h"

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
        DataPaths::makeFolders();
        SettingsFile::write(platform::ColonPath::resolve(DataPaths::SettingsFile), settings);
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

    static bool waitFor(const std::function<bool()> &condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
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

    static QStringList rowNames(SessionWin *session)
    {
        QStringList names;
        const FileListModel *model = session->FileList->listModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->item(row).Name);
        return names;
    }

    static int rowOf(SessionWin *session, const QString &name) { return int(rowNames(session).indexOf(name)); }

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
