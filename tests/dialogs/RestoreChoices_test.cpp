#include "dialogs/RestoreChoices.h"
#include "support/BackupRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList namesOf(const QList<RestoreChoices::Item> &items)
{
    QStringList names;
    for (const RestoreChoices::Item &item : items)
        names.append(item.name);
    return names;
}

TEST(RestoreChoices, TheRecordsOfTheFolderShownAreTakenLetterCaseAsideAndNoOthers)
{
    struct Case
    {
        QString recordFolder;
        QString shown;
        bool taken;
    };
    const Case cases[] = {
        { "/www", "/www", true },
        { "/WWW", "/www", true },
        { "/www", "/Www", true },
        { "/", "/", true },
        // Another spelling is another folder: the session never lists one with a trailing "/".
        { "/www/", "/www", false },
        { "/www", "/www/", false },
        { "/www/sub", "/www", false },
        { "/ww", "/www", false },
        { "", "/", false },
        { "www", "/www", false },
        { "/www ", "/www", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recordFolder.toStdString() + " shown " + c.shown.toStdString());
        EXPECT_EQ(RestoreChoices::isRecordOf(c.recordFolder, c.shown), c.taken);
        const QList<BackupRecord> records { backupRecord(c.recordFolder, "a.txt", "d", "File", "1B", ":x") };
        EXPECT_EQ(RestoreChoices::items(records, c.shown).size(), c.taken ? 1 : 0);
        EXPECT_EQ(RestoreChoices::versions(records, c.shown, "a.txt").size(), c.taken ? 1 : 0);
    }
}

// An item replaced three times is one item with three versions, oldest first, each its own; the items come
// in the order of their oldest records.
TEST(RestoreChoices, AnItemIsListedOnceAndItsVersionsOldestFirst)
{
    const QList<BackupRecord> records {
        backupRecord("/www", "index.html", "2026-01-01 10:00:00", "File", "10B", ":B:1:index.html"),
        backupRecord("/www", "img", "2026-01-01 10:00:00", "Directory", "4K", ":B:1:img"),
        backupRecord("/other", "index.html", "2026-01-02 10:00:00", "File", "99B", ":B:2:index.html"),
        backupRecord("/www", "INDEX.HTML", "2026-01-03 10:00:00", "File", "20B", ":B:3:INDEX.HTML"),
        backupRecord("/WWW", "index.html", "2026-01-04 10:00:00", "File", "1.5MB", ":B:4:index.html"),
        backupRecord("/www", "link", "2026-01-05 10:00:00", "Link", "1B", ":B:5:link"),
    };
    const QList<RestoreChoices::Item> items = RestoreChoices::items(records, "/www");
    EXPECT_EQ(namesOf(items), (QStringList { "index.html", "img", "link" }));
    EXPECT_EQ(items.value(1).type, QStringLiteral("Directory"));

    const QList<RestoreChoices::Version> versions = RestoreChoices::versions(records, "/www", "Index.Html");
    ASSERT_EQ(versions.size(), 3);
    const QStringList expected[] = {
        { "index.html", "10B", "2026-01-01 10:00:00", ":B:1:index.html" },
        { "INDEX.HTML", "20B", "2026-01-03 10:00:00", ":B:3:INDEX.HTML" },
        { "index.html", "1.5MB", "2026-01-04 10:00:00", ":B:4:index.html" },
    };
    for (int i = 0; i < 3; ++i) {
        const RestoreChoices::Version &v = versions.at(i);
        EXPECT_EQ((QStringList { v.name, v.size, v.date, v.copyLocation }), expected[i]) << i;
    }
    EXPECT_TRUE(RestoreChoices::versions(records, "/www", "index").isEmpty());
    EXPECT_TRUE(RestoreChoices::items({}, "/www").isEmpty());
}

// A record cut short at the end of the file has empty fields: it is shown as far as it goes, never a crash.
TEST(RestoreChoices, AShortRecordGivesEmptyFields)
{
    const QList<BackupRecord> records { { "/www", "half", "", "", "", "", "" } };
    ASSERT_EQ(RestoreChoices::items(records, "/www").size(), 1);
    const QList<RestoreChoices::Version> versions = RestoreChoices::versions(records, "/www", "half");
    ASSERT_EQ(versions.size(), 1);
    EXPECT_TRUE(versions.first().copyLocation.isEmpty());
    EXPECT_TRUE(versions.first().size.isEmpty());
}

TEST(RestoreChoices, OnlyAFileShowsTheDocumentPicture)
{
    EXPECT_TRUE(RestoreChoices::isDocument("File"));
    EXPECT_TRUE(RestoreChoices::isDocument("file"));
    EXPECT_TRUE(RestoreChoices::isDocument("FILE"));
    for (const char *type : { "Directory", "Link", "", "Files", "file " })
        EXPECT_FALSE(RestoreChoices::isDocument(type)) << type;
}

} // namespace
