#include "session/ColumnWidths.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct WidthCase
{
    const char *text;
    int available;
    QList<int> widths;
};

void PrintTo(const WidthCase &c, std::ostream *out)
{
    *out << '"' << c.text << "\" in " << c.available;
}

class ColumnWidthsTest : public testing::TestWithParam<WidthCase>
{
};

TEST_P(ColumnWidthsTest, ResolvesToPixels)
{
    const WidthCase &c = GetParam();
    EXPECT_EQ(ColumnWidths::resolve(QString::fromUtf8(c.text), 4, c.available), c.widths) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ColumnWidthsTest,
    testing::Values(
        // The list's own default: shares of the width, blanks around entries ignored.
        WidthCase { "50%, 10%,20%,20%", 500, { 250, 50, 100, 100 } },
        // Saved pixels with the last two missing: those share what is left.
        WidthCase { "200,60,,", 500, { 200, 60, 120, 120 } }, WidthCase { "200,60", 500, { 200, 60, 120, 120 } },
        WidthCase { "300,200,100,50", 400, { 300, 200, 100, 50 } },
        // Nothing left for the open columns: they get nothing, never a negative width.
        WidthCase { "300,300,,", 400, { 300, 300, 0, 0 } }, WidthCase { "*,100,*,100", 400, { 100, 100, 100, 100 } },
        // Entries that are not numbers count as 0; negative ones too; extra entries are ignored.
        WidthCase { "abc,-20,50,50,999", 400, { 0, 0, 50, 50 } }, WidthCase { "", 400, { 100, 100, 100, 100 } }));

TEST(ColumnWidths, OnlyPixelTextsStayPutWhenTheListResizes)
{
    EXPECT_TRUE(ColumnWidths::isRelative(ColumnWidths::Default, 4));
    EXPECT_TRUE(ColumnWidths::isRelative(QStringLiteral("200,60,,"), 4));
    EXPECT_FALSE(ColumnWidths::isRelative(QStringLiteral("200,60,100,100"), 4));
}

} // namespace
