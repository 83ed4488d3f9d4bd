#include "controller/DataPaths.h"
#include "dialogs/BackupsDefinitionFile.h"
#include "platform/ColonPath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("Backups_Definition"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

QByteArray record(const QByteArray &name)
{
    return "/pub\n" + name + "\n2026-01-02 10:00:00\nFile\n1K\n:Tarvel Quenby Data:Backups:b:" + name
        + "\n2026-01-09 10:00:00\n";
}

TEST(BackupsDefinitionFile, ReadsOneRecordOfSevenFieldsPerRecordInFileOrder)
{
    QTemporaryDir dir;
    const auto records = BackupsDefinitionFile::read(writeFile(dir, "2\n" + record("a.txt") + record("b.txt")));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value(1), QStringLiteral("a.txt"));
    EXPECT_EQ(
        records[1].value(BackupsDefinitionFile::CopyLocation), QStringLiteral(":Tarvel Quenby Data:Backups:b:b.txt"));
    EXPECT_EQ(records[1].size(), BackupsDefinitionFile::FieldCount);
}

TEST(BackupsDefinitionFile, TheCountAndTheEndOfTheFileBoundTheRecords)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        int rows;
    };
    const Case cases[] = {
        { "count larger than the file", "5\n" + record("a"), 1 },
        { "count smaller than the file", "1\n" + record("a") + record("b"), 1 },
        { "count with trailing text", "2 records\n" + record("a") + record("b"), 2 },
        { "no count", "x\n" + record("a"), 0 },
        { "empty file", "", 0 },
        { "CRLF line ends", "1\r\n/pub\r\na\r\nd\r\nFile\r\n1K\r\nloc\r\nkeep\r\n", 1 },
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        EXPECT_EQ(BackupsDefinitionFile::read(writeFile(dir, c.text)).size(), c.rows) << c.what;
    }
    EXPECT_TRUE(BackupsDefinitionFile::read(QStringLiteral("/nonexistent/Backups_Definition")).isEmpty());
}

TEST(BackupsDefinitionFile, ItsPathMakesTheBackupsFolderFirst)
{
    const QString folder = platform::ColonPath::resolve(DataPaths::BackupsFolder);
    ASSERT_FALSE(QFileInfo(folder).isDir());
    EXPECT_EQ(BackupsDefinitionFile::path(), folder + QStringLiteral("/Backups_Definition"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
