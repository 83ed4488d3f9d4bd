#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Each test case starts as if alone in its process: an empty HOME and XDG folders of its own, made before its
// fixture and removed after it, and an event loop that runs (a case that quit the program told every loop to
// end at once). So no case sees what an earlier one left and the cases pass in any order. Between cases,
// and in a suite's SetUpTestSuite, HOME is the process's own test home, processHome.
class FreshCase : public testing::EmptyTestEventListener
{
public:
    explicit FreshCase(const QString &processHome)
        : m_processHome(processHome)
    { }

    void OnTestStart(const testing::TestInfo &test) override;
    void OnTestEnd(const testing::TestInfo &test) override;

private:
    QString m_processHome;
    std::unique_ptr<QTemporaryDir> m_home;
};
