#include "controller/BookmarkExport.h"

#include "connect/BookmarksFile.h"
#include "controller/DocumentCodes.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace BookmarkExport {

namespace {

const QString NotExported = QStringLiteral("The bookmarks could not be exported.");

std::optional<QByteArray> contents(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

Outcome noBookmarksFile(const QString &shown)
{
    platform::MessageBox box;
    box.message = NotExported;
    box.explanation = QStringLiteral("The bookmarks file \u201c%1\u201d could not be read.").arg(shown);
    platform::Dialogs::instance().showMessage(box);
    return Outcome::NoBookmarksFile;
}

} // namespace

Outcome run(const QString &bookmarksSetting)
{
    const QString source = BookmarksFile::path(bookmarksSetting);
    const QString shown = source.isEmpty() ? bookmarksSetting : source;
    if (!contents(source))
        return noBookmarksFile(shown);

    platform::FileRequest request;
    request.title = QStringLiteral("Export Bookmarks");
    request.folder = platform::Folders::documents();
    request.suggestedName = QStringLiteral("Tarvel Quenby Bookmarks");
    request.filters
        = { DocumentCodes::dialogFilter(DocumentCodes::BookmarksFileTypeName, DocumentCodes::BookmarksFileExtension) };
    request.extension = DocumentCodes::BookmarksFileExtension;
    const QString chosen = platform::Dialogs::instance().saveFile(request);
    if (chosen.isEmpty())
        return Outcome::Cancelled;
    // Without its extension a file manager would not hand the copy back to the program.
    const QString target = platform::withExtension(chosen, DocumentCodes::BookmarksFileExtension);

    // Read again: the file may have changed while the dialog was up.
    const std::optional<QByteArray> bytes = contents(source);
    if (!bytes)
        return noBookmarksFile(shown);
    platform::TextFileWriter writer(target);
    writer.writeBytes(*bytes);
    writer.setCodes(DocumentCodes::BookmarksFileType, DocumentCodes::Creator);
    if (!writer.commit()) {
        platform::MessageBox box;
        box.message = NotExported;
        box.explanation = QStringLiteral("\u201c%1\u201d could not be written.").arg(target);
        platform::Dialogs::instance().showMessage(box);
        return Outcome::NotWritten;
    }
    return Outcome::Exported;
}

} // namespace BookmarkExport
