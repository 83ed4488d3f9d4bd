// scripts/deps writes a policy that keeps package scripts from starting services, and must take it away again
// however apt-get ends, or every later install on the machine leaves its service stopped. The test runs the
// script with stand-ins for the package tools and the policy at a path of its own.

#include "support/FileBytes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    const char *aptGet; // the stand-in apt-get's body
    bool succeeds;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

void writeTool(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class Deps : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every package is missing; no sudo is needed.
        writeTool(dir.filePath("bin/dpkg-query"), "exit 1");
        writeTool(dir.filePath("bin/id"), "echo 0");
    }

    // Runs the script; its exit code, with whether the policy was in place while apt-get ran in seen.
    int run(const QByteArray &aptGet)
    {
        // The stand-in notes whether the policy stood while it ran, then behaves as the case says.
        writeTool(dir.filePath("bin/apt-get"),
            "[ -x \"$TQ_DEPS_POLICY_RC_D\" ] && echo yes >>\"" + dir.filePath("seen").toUtf8() + "\"\n" + aptGet);
        QProcess deps;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", dir.filePath("bin") + ":/usr/bin:/bin");
        env.insert("TQ_DEPS_POLICY_RC_D", policy());
        deps.setProcessEnvironment(env);
        deps.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        deps.start("bash", { TQ_SOURCE_DIR "/scripts/deps", "test" });
        EXPECT_TRUE(deps.waitForFinished(30000));
        return deps.exitStatus() == QProcess::NormalExit ? deps.exitCode() : -1;
    }

    QString policy() const { return dir.filePath("policy-rc.d"); }

    QTemporaryDir dir;
};

TEST_P(Deps, thePolicyStandsDuringTheInstallAndGoesAfterIt)
{
    const int code = run(GetParam().aptGet);
    EXPECT_EQ(code == 0, GetParam().succeeds) << code;
    EXPECT_EQ(readFile(dir.filePath("seen")).startsWith("yes"), true) << "no policy while apt-get ran";
    EXPECT_FALSE(QFileInfo::exists(policy()));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Deps,
    testing::Values(Case { "installed", "exit 0", true },
        Case { "updateFails", "[ \"$1\" = update ] && exit 100; exit 0", false },
        Case { "installFails", "[ \"$1\" = install ] && exit 100; exit 0", false },
        // Interrupted as a user's Ctrl+C or a CI runner's timeout would stop it.
        Case { "terminated", "kill -TERM $PPID; sleep 2", false },
        Case { "interrupted", "kill -INT $PPID; sleep 2", false }),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(Deps, aPolicyThatWasThereBeforeStaysAsItWas)
{
    writeFile(policy(), "#!/bin/sh\nexit 0\n");
    EXPECT_NE(run("exit 100"), 0);
    EXPECT_EQ(readFile(policy()), QByteArray("#!/bin/sh\nexit 0\n"));
}

} // namespace
