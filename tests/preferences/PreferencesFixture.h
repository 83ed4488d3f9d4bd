#pragma once

#include "controller/DataPaths.h"
#include "controller/SettingsFile.h"
#include "controller/VorrinWindow.h"
#include "platform/ColonPath.h"
#include "platform/Folders.h"
#include "platform/Timer.h"
#include "platform/WindowList.h"
#include "preferences/PreferencesToolbar.h"
#include "preferences/PreferencesWindow.h"
#include "shell/App.h"
#include "support/DataFiles.h"
#include "support/ProgramWindows.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The application object and its controller, started on a settings file the case writes (or on none: the
// first run), and helpers to drive the preferences window.
class PreferencesFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        closeWindowsControllerLast(controller);
        m_app.reset();
    }

    // The settings file's 30 lines, each given line (1-based) set; a start-up token that opens no pair,
    // unless the case sets line 16 itself.
    static QList<QByteArray> settingsLines(QMap<int, QByteArray> values = {})
    {
        if (!values.contains(16))
            values.insert(16, "OnStartUp:Off");
        return blankSettings(values);
    }

    static void writeSettings(const QList<QByteArray> &lines)
    {
        ASSERT_TRUE(DataPaths::makeFolders());
        writeSettingsFile(lines);
    }

    static QByteArray settingsBytes()
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void startController(const QMap<int, QByteArray> &values = {})
    {
        ASSERT_NO_FATAL_FAILURE(writeSettings(settingsLines(values)));
        startControllerOnTheFileAsItIs();
    }

    void startControllerOnTheFileAsItIs()
    {
        platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
        m_app = std::make_unique<App>();
        controller = VorrinWindow::instance();
    }

    // The window as the Preferences command shows it.
    static PreferencesWindow *openPreferences()
    {
        PreferencesWindow *window = PreferencesWindow::instance();
        window->Show();
        return window;
    }

    // Runs the height animation to its end, tick by tick; false when it does not end.
    static bool finishAnimation(PreferencesWindow *window)
    {
        for (int tick = 0; tick < 100 && window->pixeltimer->isRunning(); ++tick)
            window->pixeltimer->fire();
        return !window->pixeltimer->isRunning();
    }

    // A press on a pane's toolbar button, then the animation to its end.
    static void choosePane(PreferencesWindow *window, int pane)
    {
        window->mToolbar->button(pane)->trigger();
        EXPECT_TRUE(finishAnimation(window));
    }

    static bool preferencesOpen() { return platform::WindowList::instance().find<PreferencesWindow>() != nullptr; }

    QPointer<VorrinWindow> controller;

private:
    std::unique_ptr<App> m_app;
};
