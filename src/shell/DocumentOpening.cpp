#include "shell/DocumentOpening.h"

#include "connect/BookmarksFile.h"
#include "connect/ConnectionDetails.h"
#include "controller/ConnectionPairs.h"
#include "controller/Settings.h"
#include "platform/Dialogs.h"
#include "platform/FileCodes.h"
#include "platform/LineReader.h"
#include "platform/SmallFile.h"
#include "session/DesktopLinkFile.h"
#include "shell/App.h"
#include "shell/FileTypes.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace DocumentOpening {

namespace {

constexpr int LinkLines = 6;

// The lines of a text file: no NUL, and, unless bytes that are not UTF-8 may stand in a value, UTF-8 only.
std::optional<QStringList> textLines(const QByteArray &body, bool strictUtf8)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if ((strictUtf8 && utf8.hasError()) || body.contains('\0'))
        return std::nullopt;
    return platform::LineReader::splitLines(text);
}

// Why a file that is there was not read, or that it is not there.
QString unreadWhy(const QString &path, const platform::SmallFile &file)
{
    if (file.status == platform::SmallFile::Status::Missing)
        return QStringLiteral("The file \u201c%1\u201d does not exist.").arg(path);
    return file.problem(path);
}

bool isDecimal(const QString &text)
{
    return !text.isEmpty() && text.size() <= 9
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool hasExtension(const QString &path, const FileType &type)
{
    for (const QString &extension : type.extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool isWellFormedLink(const QByteArray &body)
{
    // Nothing keeps a link's bytes: a password that is not UTF-8 could not be sent as it was saved.
    const std::optional<QStringList> lines = textLines(body, true);
    if (!lines || lines->size() != LinkLines)
        return false;
    const QString &host = lines->at(0);
    const QString &port = lines->at(3);
    const QString &type = lines->at(5);
    return !host.trimmed().isEmpty() && isDecimal(port) && port.toInt() >= 1 && port.toInt() <= 65535
        && !type.trimmed().isEmpty() && ConnectionType::read(type) != ConnectionType::Reading::Unknown;
}

bool isWellFormedBookmarks(const QByteArray &body)
{
    // The bookmarks reader and editor keep a value's bytes, a Latin-1 password among them.
    const std::optional<QStringList> lines = textLines(body, false);
    if (!lines || lines->isEmpty() || !isDecimal(lines->first()))
        return false;
    // The last record's initial path may be missing at the very end (an empty last line dropped).
    return lines->size() / BookmarksFile::LinesPerRecord >= lines->first().toLongLong();
}

Kind recognise(const QString &path, QString *why)
{
    const FileType &bookmarks = FileTypes::TarvelQuenbyBookmarksFile();
    const FileType &link = FileTypes::TarvelQuenbyDesktopLink();
    if (bookmarks.isTypeOf(path))
        return Kind::BookmarksFile;
    if (link.isTypeOf(path))
        return Kind::DesktopLink;
    // Codes of another kind make it another kind of file, whatever its name.
    if (!platform::FileCodes::type(path).isEmpty() || !platform::FileCodes::creator(path).isEmpty())
        return Kind::Other;
    const auto read = [&](qint64 limit) {
        const platform::SmallFile body = platform::SmallFile::read(path, limit);
        if (!body.isRead() && why)
            *why = unreadWhy(path, body);
        return body;
    };
    if (hasExtension(path, bookmarks)) {
        const platform::SmallFile body = read(BookmarksFile::MaxSize);
        return body.isRead() && isWellFormedBookmarks(body.bytes) ? Kind::BookmarksFile : Kind::DamagedBookmarksFile;
    }
    if (hasExtension(path, link)) {
        const platform::SmallFile body = read(DesktopLinkFile::MaxSize);
        return body.isRead() && isWellFormedLink(body.bytes) ? Kind::DesktopLink : Kind::DamagedDesktopLink;
    }
    return Kind::Other;
}

} // namespace DocumentOpening

namespace {

// why: the sentence saying why it was not read, when that is known; else it was read and is no document.
void tellCannotOpen(const QString &path, const QString &what, const QString &why)
{
    platform::MessageBox box;
    box.message = QStringLiteral("The document \u201c%1\u201d could not be opened.").arg(QFileInfo(path).fileName());
    box.explanation = why.isEmpty() ? QStringLiteral("It is not a Tarvel Quenby %1, or it is damaged.").arg(what) : why;
    platform::Dialogs::instance().showMessage(box);
}

void offerBookmarksFile(const QString &path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    // The settings file holds one value a line: a name with a line break cannot be kept there.
    if (fullPath.contains(QLatin1Char('\n')) || fullPath.contains(QLatin1Char('\r'))) {
        platform::MessageBox box;
        box.message = QStringLiteral("\u201c%1\u201d cannot be used as your bookmarks location.")
                          .arg(QFileInfo(path).fileName().simplified());
        box.explanation = QStringLiteral("Its path holds a line break. Rename it, then open it again.");
        platform::Dialogs::instance().showMessage(box);
        return;
    }
    platform::MessageBox box;
    box.actionButton = QStringLiteral("Proceed");
    box.cancelButton = QStringLiteral("Cancel");
    box.message = QStringLiteral(
        "This is a Tarvel Quenby Bookmarks File. Would you like to use it as your default bookmarks location?");
    box.explanation = QStringLiteral("Your default location bookmarks are shown under the 'Bookmarks' menubar.");
    if (platform::Dialogs::instance().showMessage(box) == platform::MessageButton::Action)
        Settings::setBookmarksFile(fullPath);
}

void openDesktopLink(const QString &path)
{
    QString why;
    if (const std::optional<ConnectionDetails> link = DesktopLinkFile::read(path, &why))
        ConnectionPairs::openBookmark(*link);
    else
        tellCannotOpen(path, QStringLiteral("desktop link"), why);
}

} // namespace

void App::Event_OpenDocument(const QString &path)
{
    using DocumentOpening::Kind;
    QString why;
    switch (DocumentOpening::recognise(path, &why)) {
    case Kind::BookmarksFile:
        offerBookmarksFile(path);
        break;
    case Kind::DesktopLink:
        openDesktopLink(path);
        break;
    case Kind::DamagedBookmarksFile:
        tellCannotOpen(path, QStringLiteral("bookmarks file"), why);
        break;
    case Kind::DamagedDesktopLink:
        tellCannotOpen(path, QStringLiteral("desktop link"), why);
        break;
    case Kind::Other:
        break;
    }
}

void App::openDocuments(const QStringList &paths)
{
    if (paths.isEmpty()) {
        bringToFront();
        return;
    }
    for (const QString &path : paths)
        Event_OpenDocument(path);
}
