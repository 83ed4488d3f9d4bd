/*
 * Checks that dateText gives a zero-padded, dash-separated timestamp that sorts as text.
 */
#include "platform/DateText.h"

#include <gtest/gtest.h>

TEST(DateText, IsSortableAndHasNoSlash)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(platform::dateText(when), QStringLiteral("2026-03-04 05:06:07"));
}
