#include "session/BackupsTable.h"

#include <gtest/gtest.h>

namespace {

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
