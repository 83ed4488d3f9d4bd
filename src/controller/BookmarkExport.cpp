#include "controller/BookmarkExport.h"

#include "connect/BookmarksFile.h"
#include "controller/DocumentCodes.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/SmallFile.h"
#include "platform/TextFileWriter.h"

namespace BookmarkExport {

namespace {

const QString NotExported = QStringLiteral("The bookmarks could not be exported.");

Outcome noBookmarksFile(const QString &shown, const platform::SmallFile &file)
{
    platform::MessageBox box;
    box.message = NotExported;
    box.explanation = file.existsUnread()
        ? file.problem(shown)
        : QStringLiteral("The bookmarks file \u201c%1\u201d could not be read.").arg(shown);
    platform::Dialogs::instance().showMessage(box);
    return Outcome::NoBookmarksFile;
}

} // namespace

Outcome run(const QString &bookmarksSetting)
{
    const QString source = BookmarksFile::path(bookmarksSetting);
    const QString shown = source.isEmpty() ? bookmarksSetting : source;
    if (const platform::SmallFile file = platform::SmallFile::read(source, BookmarksFile::MaxSize); !file.isRead())
        return noBookmarksFile(shown, file);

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
    const platform::SmallFile file = platform::SmallFile::read(source, BookmarksFile::MaxSize);
    if (!file.isRead())
        return noBookmarksFile(shown, file);
    platform::TextFileWriter writer(target);
    writer.writeBytes(file.bytes);
    writer.setCodes(DocumentCodes::BookmarksFileType, DocumentCodes::Creator);
    if (const platform::WriteResult written = writer.commit(); !written) {
        platform::MessageBox box;
        box.message = NotExported;
        box.explanation = QStringLiteral("\u201c%1\u201d could not be written: %2.").arg(target, written.why());
        platform::Dialogs::instance().showMessage(box);
        return Outcome::NotWritten;
    }
    return Outcome::Exported;
}

} // namespace BookmarkExport
