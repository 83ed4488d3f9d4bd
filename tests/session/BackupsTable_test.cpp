#include "session/BackupsTable.h"

#include <QFile>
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

TEST(BackupsTable, ReadsOneRowPerRecordInFileOrder)
{
    QTemporaryDir dir;
    const auto records = BackupsTable::readDefinition(writeFile(dir, "2\n" + record("a.txt") + record("b.txt")));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value(1), QStringLiteral("a.txt"));
    EXPECT_EQ(records[1].value(5), QStringLiteral(":Tarvel Quenby Data:Backups:b:b.txt"));
    EXPECT_EQ(records[1].size(), BackupsTable::ColumnCount);
}

TEST(BackupsTable, TheCountAndTheEndOfTheFileBoundTheRecords)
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
        EXPECT_EQ(BackupsTable::readDefinition(writeFile(dir, c.text)).size(), c.rows) << c.what;
    }
    EXPECT_TRUE(BackupsTable::readDefinition(QStringLiteral("/nonexistent/Backups_Definition")).isEmpty());
}

TEST(BackupsTable, RowsHoldSevenCells)
{
    BackupsTable table;
    table.AddRow({ QStringLiteral("/pub"), QStringLiteral("a") });
    ASSERT_EQ(table.ListCount(), 1);
    EXPECT_EQ(table.Cell(0, 1), QStringLiteral("a"));
    EXPECT_EQ(table.Cell(0, 6), QString());
    EXPECT_EQ(table.Cell(3, 0), QString());
    table.DeleteAllRows();
    EXPECT_EQ(table.ListCount(), 0);
}

} // namespace
