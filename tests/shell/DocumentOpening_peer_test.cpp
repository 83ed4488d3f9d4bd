#include "connect/ConnectWin.h"
#include "peers/PyftpdlibServer.h"
#include "platform/FileCodes.h"
#include "shell/ProgramFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DocumentOpeningPeerTest : public PeerProgramFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PeerProgramFixture::SetUp());
        for (const char *folder : { "one", "two", "three" })
            putServerFile(QLatin1String(folder) + QStringLiteral("/in") + QLatin1String(folder), {});
    }

    // A file the user opens, with these bytes.
    QString document(const QString &name, const QByteArray &bytes)
    {
        const QString path = documents.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // A desktop link file to the peer's folder, as the session window writes one.
    QString link(const QString &name, const QString &folder, bool codes = true)
    {
        const PeerAccount account = server.account();
        const QString path = documents.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringList { account.host, account.user, account.password, QString::number(account.port), folder,
                        QStringLiteral("FTP") }
                        .join(QLatin1Char('\n'))
            + QLatin1Char('\n'))
                       .toUtf8());
        file.close();
        if (codes) {
            EXPECT_TRUE(platform::FileCodes::setCodes(path, QStringLiteral("L!nK"), QStringLiteral("kVr0")));
        }
        return path;
    }

    // Lets every pending pair get its connect window, then waits until each session shows its folder.
    bool connectedTo(const QStringList &folders)
    {
        return waitUntil([&] {
            QStringList shown;
            for (SessionWin *session : windowsOf<SessionWin>()) {
                if (session->session()->isConnected() && session->session()->socket()->IsIdle()
                    && session->FileList->listModel()->rowCount() > 0)
                    shown.append(session->session()->path());
            }
            shown.sort();
            return shown == folders;
        });
    }

    QTemporaryDir documents;
};

TEST_F(DocumentOpeningPeerTest, ALinkFileConnectsToItsFolder)
{
    app->Event_OpenDocument(link(QStringLiteral("peer.lnkx"), QStringLiteral("/one")));
    EXPECT_EQ(app->SessionWindowIDManager, 1);
    EXPECT_EQ(app->ConnectWindowIDManager, 1);
    ASSERT_TRUE(connectedTo({ "/one" }));
    EXPECT_TRUE(server.receivedCommands().contains(QStringLiteral("USER ") + server.account().user));
    // The connect window hid itself after it pressed Connect.
    for (ConnectWin *w : windowsOf<ConnectWin>())
        EXPECT_FALSE(w->isVisible());
}

TEST_F(DocumentOpeningPeerTest, TwoLinksAtOnceEachConnect)
{
    // Both handed over in one go, before the controller's timer has run once.
    app->openDocuments({ link(QStringLiteral("one.lnkx"), QStringLiteral("/one")),
        link(QStringLiteral("two.lnkx"), QStringLiteral("/two"), false) });
    EXPECT_EQ(windowsOf<SessionWin>().size(), 2);
    EXPECT_TRUE(connectedTo({ "/one", "/two" }));
}

TEST_F(DocumentOpeningPeerTest, ALinkOpenedWhileTheStartUpPairWaitsConnectsAndTheStartUpPairGetsItsWindow)
{
    controller->new_connectwin_sessionwin();
    app->Event_OpenDocument(link(QStringLiteral("three.lnkx"), QStringLiteral("/three")));
    ASSERT_TRUE(connectedTo({ "/three" }));
    // The start-up pair's connect window waits for the user, with no hand-over in it.
    QList<ConnectWin *> connectWindows = windowsOf<ConnectWin>();
    ASSERT_EQ(connectWindows.size(), 2);
    const auto waiting
        = std::count_if(connectWindows.begin(), connectWindows.end(), [](ConnectWin *w) { return w->isVisible(); });
    EXPECT_EQ(waiting, 1);
    for (ConnectWin *w : connectWindows) {
        if (w->isVisible()) {
            EXPECT_NE(w->ServerField->text(), server.account().host);
        }
    }
}

TEST_F(DocumentOpeningPeerTest, AFileThatCannotBeALinkIsToldAndOpensNothing)
{
    const QString damaged = document(QStringLiteral("broken.lnkx"), "only a host\n");
    dialogs.answerMessage(platform::MessageButton::Action);
    app->Event_OpenDocument(damaged);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).message.contains(QStringLiteral("broken.lnkx")));
    EXPECT_EQ(dialogs.messages.at(0).explanation,
        QStringLiteral("It is not a Tarvel Quenby desktop link, or it is damaged."));

    // With its codes but too large to be one: told too, and why.
    const QString huge = link(QStringLiteral("huge.lnkx"), QStringLiteral("/one"));
    ASSERT_TRUE(QFile::resize(huge, 1024 * 1024));
    dialogs.answerMessage(platform::MessageButton::Action);
    app->Event_OpenDocument(huge);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.at(1).explanation,
        QStringLiteral("The file \u201c%1\u201d was not read: it is larger than 65536 bytes.").arg(huge));

    // Of no kind of ours: ignored without a word.
    const QString other = documents.filePath(QStringLiteral("notes.txt"));
    QFile::copy(damaged, other);
    app->Event_OpenDocument(other);
    EXPECT_EQ(dialogs.messages.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(windowsOf<SessionWin>().isEmpty());
    EXPECT_EQ(app->SessionWindowIDManager, 0);
}

TEST_F(DocumentOpeningPeerTest, ABookmarksFileIsOfferedAndProceedKeepsItsPathAtQuit)
{
    const QString bookmarks = document(QStringLiteral("Work Bookmarks.kvb"), "0\n");
    ASSERT_TRUE(platform::FileCodes::setCodes(bookmarks, QStringLiteral("kvbm"), QStringLiteral("KVR0")));

    dialogs.answerMessage(platform::MessageButton::Cancel);
    app->Event_OpenDocument(bookmarks);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const platform::MessageBox &offer = dialogs.messages.at(0);
    EXPECT_EQ(offer.message,
        QStringLiteral(
            "This is a Tarvel Quenby Bookmarks File. Would you like to use it as your default bookmarks location?"));
    EXPECT_EQ(
        offer.explanation, QStringLiteral("Your default location bookmarks are shown under the 'Bookmarks' menubar."));
    EXPECT_EQ(offer.actionButton, QStringLiteral("Proceed"));
    EXPECT_EQ(offer.cancelButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(offer.alternateButton.isEmpty());
    EXPECT_EQ(offer.parent, nullptr);
    EXPECT_EQ(controller->prefs_BookmarksFile, QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks"));

    dialogs.answerMessage(platform::MessageButton::Action);
    app->Event_OpenDocument(bookmarks);
    QTimer::singleShot(0, [this] { choose(QStringLiteral("FileQuit")); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    const QList<QByteArray> lines = settingsOnDisk();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.at(27), QFile::encodeName(bookmarks));
}

TEST_F(DocumentOpeningPeerTest, ABookmarksFileWhosePathTheSettingsCannotHoldIsNotTaken)
{
    const QString bookmarks = document(QStringLiteral("two\nlines.kvb"), "0\n");
    dialogs.answerMessage(platform::MessageButton::Action);
    app->Event_OpenDocument(bookmarks);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).actionButton, QStringLiteral("OK"));
    EXPECT_EQ(controller->prefs_BookmarksFile, QStringLiteral(":Tarvel Quenby Data:Tarvel Quenby Bookmarks"));
}

} // namespace
