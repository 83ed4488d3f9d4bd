#include "support/ScriptedDialogs.h"

#include <QDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using platform::Dialogs;
using platform::FileRequest;
using platform::MessageBox;
using platform::MessageButton;

namespace {

MessageBox replaceBox()
{
    MessageBox box;
    box.message = QStringLiteral("Replace \"a.txt\"?");
    box.actionButton = QStringLiteral("Replace");
    box.cancelButton = QStringLiteral("Cancel");
    box.alternateButton = QStringLiteral("Replace All");
    return box;
}

} // namespace

TEST(ScriptedDialogs, AnswersInOrderThroughTheCurrentInstance)
{
    Dialogs *const qtDialogs = &Dialogs::instance();
    {
        ScriptedDialogs script;
        EXPECT_EQ(&Dialogs::instance(), &script);
        script.answerMessage(MessageButton::Alternate);
        script.answerSaveFile(QStringLiteral("/tmp/host.lnkx"));
        script.answerOpenFile(QString());

        EXPECT_EQ(Dialogs::instance().showMessage(replaceBox()), MessageButton::Alternate);
        FileRequest save;
        save.suggestedName = QStringLiteral("host");
        EXPECT_EQ(Dialogs::instance().saveFile(save), QStringLiteral("/tmp/host.lnkx"));
        EXPECT_EQ(Dialogs::instance().openFile({}), QString());

        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_EQ(script.messages[0].alternateButton, QStringLiteral("Replace All"));
        ASSERT_EQ(script.fileRequests.size(), 2);
        EXPECT_EQ(script.fileRequests[0].suggestedName, QStringLiteral("host"));
        EXPECT_EQ(script.pendingAnswers(), 0);
    }
    EXPECT_EQ(&Dialogs::instance(), qtDialogs);
}

TEST(ScriptedDialogs, UnscriptedDialogFailsTheTestAndIsCancelled)
{
    ScriptedDialogs script;
    MessageButton answer = MessageButton::Action;
    EXPECT_NONFATAL_FAILURE(answer = Dialogs::instance().showMessage(replaceBox()), "Unscripted message box: Replace");
    EXPECT_EQ(answer, MessageButton::Cancel);

    // A box without a cancel button can only be confirmed.
    MessageBox info;
    info.message = QStringLiteral("You're up to date!");
    EXPECT_NONFATAL_FAILURE(answer = Dialogs::instance().showMessage(info), "You're up to date!");
    EXPECT_EQ(answer, MessageButton::Action);

    FileRequest request;
    request.title = QStringLiteral("Upload");
    QString path = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(path = Dialogs::instance().openFile(request), "Unscripted open-file dialog: Upload");
    EXPECT_TRUE(path.isEmpty());
}

TEST(ScriptedDialogs, WrongKindOfDialogFailsAndKeepsTheAnswer)
{
    ScriptedDialogs script;
    script.answerOpenFolder(QStringLiteral("/tmp"));
    QString path;
    EXPECT_NONFATAL_FAILURE(path = Dialogs::instance().saveFile({}), "where the script expected a open-folder dialog");
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(Dialogs::instance().openFolder({}), QStringLiteral("/tmp"));
}

TEST(ScriptedDialogs, LeftoverAnswersFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            script.answerMessage(MessageButton::Action);
        },
        "was never asked for");
}

TEST(FileRequest, OpensInTheFolderAskedForElseTheHomeFolder)
{
    FileRequest request;
    EXPECT_EQ(request.startFolder(), QDir::homePath());
    EXPECT_NE(request.startFolder(), QDir::currentPath());
    request.folder = QStringLiteral("/tmp");
    EXPECT_EQ(request.startFolder(), QStringLiteral("/tmp"));
}
