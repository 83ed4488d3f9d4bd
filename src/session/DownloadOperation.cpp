#include "session/DownloadOperation.h"

#include "ftpkit/FTPQueue.h"
#include "ftpkit/RemotePath.h"
#include "platform/Dialogs.h"
#include "platform/ShownName.h"
#include "session/DownloadRules.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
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
    Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, TargetOf targetOf, bool checked)
    : Operation(session)
    , m_folder(folder)
    , m_items(items)
    , m_targetOf(std::move(targetOf))
    , m_checked(checked)
{ }

DownloadOperation::DownloadOperation(
    Session &session, const QString &folder, const QList<ftpkit::FTPListItem> &items, const QString &saveAsPath)
    : Operation(session)
    , m_folder(folder)
    , m_items(items)
    , m_checked(true)
    , m_saveAsPath(saveAsPath)
{
    const bool several = items.size() > 1;
    m_targetOf = [saveAsPath, several](const ftpkit::FTPListItem &item) {
        return DownloadRules::saveAsTarget(saveAsPath, item.Name, several);
    };
}

void DownloadOperation::tellNothingDownloaded()
{
    tell(tr("Nothing was downloaded."), tr("The connection was closed or busy with another task."));
}

void DownloadOperation::begin()
{
    const bool saveAs = !m_saveAsPath.isEmpty();
    if (saveAs && m_items.isEmpty())
        return finish(Outcome::stopped());
    // What came before this may have waited long: the connection may be gone or at other work by now.
    if (m_checked && !session().canRunCommand())
        return tellNothingDownloaded();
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
            if (!session().canRunCommand())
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
        if (item.IsFile())
            queue.DownloadFile(path, target, false, false);
        else if (item.IsLink())
            queue.DownloadLink(path, target, false, false);
        else
            queue.DownloadDirectory(path, target, false, false);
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
    run(queue, [refusal, queued](const ftpkit::FTPQueue &ran) {
        Outcome outcome = refusal;
        outcome.headline = tr("Some items were not downloaded.");
        outcome.problems = DownloadRules::failures(queued, ran);
        return outcome;
    });
}
