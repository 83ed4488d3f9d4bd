#include "session/DownloadOperation.h"

#include "controller/Settings.h"
#include "ftpkit/FTPDownloadTarget.h"
#include "ftpkit/FTPQueue.h"
#include "ftpkit/RemotePath.h"
#include "platform/Dialogs.h"
#include "platform/ShownName.h"
#include "session/DownloadRules.h"
#include "session/ReplaceQuestion.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// The names as a message's text shows them: a few, each within a line or two.
constexpr qsizetype ShownNames = 3;

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names.first(std::min(names.size(), ShownNames)))
        quoted.append(QLatin1Char('"') + platform::shownName(name, platform::MessageNameLength) + QLatin1Char('"'));
    if (names.size() > ShownNames)
        quoted.append(QStringLiteral("and %1 more").arg(names.size() - ShownNames));
    return quoted.join(QStringLiteral(", "));
}

// Every name whole, one a line, when the message's text gives any of them shortened or leaves one out.
QString wholeNames(const QStringList &names)
{
    QStringList shown;
    bool shortened = false;
    for (const QString &name : names) {
        shown.append(platform::shownName(name));
        shortened = shortened || shown.last().size() > platform::MessageNameLength;
    }
    return shortened || names.size() > ShownNames ? shown.join(QLatin1Char('\n')) : QString();
}

} // namespace

DownloadOperation::DownloadOperation(
    Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, TargetOf targetOf)
    : Operation(session)
    , m_folder(folder)
    , m_items(items)
    , m_targetOf(std::move(targetOf))
{ }

DownloadOperation::DownloadOperation(
    Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, const QString &saveAsPath)
    : Operation(session)
    , m_folder(folder)
    , m_items(items)
    , m_saveAsPath(saveAsPath)
{
    const bool several = items.size() > 1;
    m_targetOf = [saveAsPath, several](const ftpkit::FTPListItem &item) {
        return DownloadRules::saveAsTarget(saveAsPath, item.Name, several);
    };
}

void DownloadOperation::tellNothingDownloaded()
{
    tell(tr("Nothing was downloaded."), session().whyNoCommand());
}

void DownloadOperation::begin()
{
    const bool saveAs = !m_saveAsPath.isEmpty();
    if (saveAs && m_items.isEmpty())
        return finish(Outcome::stopped());
    // What came before this may have waited long: the connection may be gone or at other work by now.
    if (!session().canRunCommand(this))
        return tellNothingDownloaded();
    m_confirm = Settings::confirmsReplacing();
    if (saveAs) {
        // The save dialog asked about the path chosen, when it named a file there (or the caller named it).
        for (const ftpkit::FTPListItem &item : std::as_const(m_items)) {
            const QString target = m_targetOf(item);
            if (!target.isEmpty() && target == QDir::cleanPath(m_saveAsPath)
                && ftpkit::FTPDownloadTarget::replacesFile(target))
                m_agreed.insert(item.Name);
        }
    }
    if (m_confirm && !saveAs) {
        if (!askAboutLocalFiles())
            return;
        if (m_items.isEmpty())
            return finish(Outcome::stopped());
        if (!session().canRunCommand(this))
            return tellNothingDownloaded();
    }
    if (saveAs && m_items.size() > 1) {
        // The save dialog asked only about the name it was given; the rows' own names may be the user's files.
        QList<ftpkit::FTPListItem> existing;
        for (const ftpkit::FTPListItem &item : std::as_const(m_items)) {
            const QString target = m_targetOf(item);
            const QFileInfo local(target);
            if (!target.isEmpty() && target != QDir::cleanPath(m_saveAsPath) && (local.exists() || local.isSymLink()))
                existing.append(item);
        }
        if (!existing.isEmpty()) {
            const QPointer<DownloadOperation> alive(this);
            const bool goOn = askToReplace(existing, QFileInfo(QDir::cleanPath(m_saveAsPath)).path());
            if (!alive)
                return;
            if (!goOn)
                return finish(Outcome::stopped());
            for (const ftpkit::FTPListItem &item : std::as_const(existing))
                m_agreed.insert(item.Name);
            if (!session().canRunCommand(this))
                return tellNothingDownloaded();
        }
    }
    download();
}

bool DownloadOperation::askToReplace(const QList<ftpkit::FTPListItem> &existing, const QString &folder)
{
    QStringList names;
    for (const ftpkit::FTPListItem &item : existing)
        names.append(item.Name);
    platform::MessageButton answer;
    {
        const Session::UserQuestion question(session());
        platform::MessageBox box;
        box.message = tr("Items of these names already exist in \u201c%1\u201d. Do you want to replace them?")
                          .arg(QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName());
        box.explanation = quotedNames(names);
        box.actionButton = tr("Replace");
        box.cancelButton = tr("Cancel");
        box.alternateButton = tr("Skip");
        box.parent = session().window();
        answer = platform::Dialogs::instance().showMessage(box);
    }
    switch (answer) {
    case platform::MessageButton::Action:
        return true;
    case platform::MessageButton::Alternate:
        m_items.removeIf([&](const ftpkit::FTPListItem &item) { return names.contains(item.Name); });
        return !m_items.isEmpty();
    case platform::MessageButton::Cancel:
        break;
    }
    return false;
}

bool DownloadOperation::askAboutLocalFiles()
{
    const QPointer<DownloadOperation> alive(this);
    const Session::UserQuestion asking(session());
    const QList<ftpkit::FTPListItem> items = std::exchange(m_items, {});
    for (const ftpkit::FTPListItem &item : items) {
        const QString target = m_targetOf(item);
        // Only a file, or a link that may turn out to be one, takes a file's place; a folder never does.
        if (!m_replaceAll && (item.IsFile() || item.IsLink()) && !target.isEmpty()
            && ftpkit::FTPDownloadTarget::replacesFile(target)) {
            const ReplaceQuestion::Answer answer
                = ReplaceQuestion::ask(item.Name, ReplaceQuestion::downloadExplanation(target));
            if (!alive)
                return false;
            if (answer == ReplaceQuestion::Answer::Cancel)
                continue;
            m_replaceAll = answer == ReplaceQuestion::Answer::ReplaceAll;
            m_agreed.insert(item.Name);
        }
        m_items.append(item);
    }
    return true;
}

void DownloadOperation::localFileExists(const QString &localFile)
{
    ftpkit::FTPSocket *socket = session().socket();
    if (m_replaceAll) {
        socket->ReplaceLocalFile();
        return;
    }
    // A message waits in an event loop of its own: inside the socket's event its connection would go unread.
    QTimer::singleShot(0, this, [this, localFile] {
        const QPointer<DownloadOperation> alive(this);
        ReplaceQuestion::Answer answer;
        {
            const Session::UserQuestion asking(session());
            answer = ReplaceQuestion::ask(shownInFolder(localFile), ReplaceQuestion::downloadExplanation(localFile));
        }
        // The connection may have gone meanwhile, and the operation with it.
        if (!alive || !m_watchingFolders)
            return;
        ftpkit::FTPSocket *socket = session().socket();
        if (answer == ReplaceQuestion::Answer::Cancel) {
            socket->Abort(true);
            return;
        }
        m_replaceAll = answer == ReplaceQuestion::Answer::ReplaceAll;
        socket->ReplaceLocalFile();
    });
}

QString DownloadOperation::shownInFolder(const QString &localFile) const
{
    for (const QString &folder : m_folderTargets) {
        if (localFile.startsWith(folder + QLatin1Char('/')))
            return QFileInfo(folder).fileName() + localFile.mid(folder.size());
    }
    return QFileInfo(localFile).fileName();
}

ftpkit::Replacing DownloadOperation::replacingFor(const ftpkit::FTPListItem &item) const
{
    return !m_confirm || m_replaceAll || m_agreed.contains(item.Name) ? ftpkit::Replacing::Allowed
                                                                      : ftpkit::Replacing::Refused;
}

void DownloadOperation::download()
{
    ftpkit::FTPQueue queue;
    QStringList refused;
    QStringList queued;
    for (const ftpkit::FTPListItem &item : std::as_const(m_items)) {
        const QString target = m_targetOf(item);
        if (target.isEmpty()) {
            refused.append(item.Name);
            continue;
        }
        queued.append(item.Name);
        // Anything that is not a file comes down as a folder, as the file manager would copy it; a link whose
        // target turns out not to be a folder, as a file.
        const QString path = ftpkit::joinRemote(m_folder, item.Name);
        if (item.IsFile()) {
            queue.setReplacing(queue.DownloadFile(path, target, false, false), replacingFor(item));
            continue;
        }
        const int index = item.IsLink() ? queue.DownloadLink(path, target, false, false)
                                        : queue.DownloadDirectory(path, target, false, false);
        // A link's own file, should it be one; a folder's files are asked about as their turns come.
        queue.setReplacing(index, replacingFor(item));
        if (m_confirm && !m_replaceAll) {
            queue.setAskBeforeReplacing(index);
            m_folderTargets.append(target);
        }
    }
    Outcome refusal;
    if (!refused.isEmpty()) {
        platform::MessageBox box;
        box.message = tr("Not downloaded: %1").arg(quotedNames(refused));
        box.explanation = tr("These names cannot be used for local files.");
        box.details = wholeNames(refused);
        box.parent = session().window();
        refusal.told.append(box);
    }
    if (queue.IsEmpty() || session().socket()->IsBusy())
        return finish(refusal);
    if (!m_folderTargets.isEmpty()) {
        const QMetaObject::Connection watch = connect(session().socket(), &ftpkit::FTPSocket::LocalFileExists, this,
            [this](const QString &, const QString &localFile) { localFileExists(localFile); });
        m_watchingFolders = true;
        connect(this, &Operation::finished, this, [this, watch] {
            disconnect(watch);
            m_watchingFolders = false;
        });
    }
    run(queue, [refusal, queued](const ftpkit::FTPQueue &ran) {
        Outcome outcome = refusal;
        outcome.headline = tr("Some items were not downloaded.");
        outcome.problems = DownloadRules::failures(queued, ran);
        return outcome;
    });
}
