#include "preferences/DaysField.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(DaysField, TypingKeepsTheTextWithinOneToThirty)
{
    const struct
    {
        const char *before;
        const char *edited;
        const char *after;
    } cases[] = {
        { "", "7", "7" },
        { "1", "12", "12" },
        { "3", "30", "30" },
        { "3", "31", "30" }, // a second digit that makes 31 to 99 gives 30
        { "9", "99", "30" },
        { "", "0", "1" }, // 0 alone, a letter, a minus sign or a blank give 1
        { "", "a", "1" },
        { "", "-", "1" },
        { "", " ", "1" },
        { "1", "10", "10" },
        { "5", "5a", "5a" }, // its number is 5: left as typed
        { "10", "1", "1" },
        { "10", "", "" }, // an emptied field stays empty while it is edited
        { "12", "123", "12" }, // no third character
        { "", "123", "" }, // a paste past the limit is refused whole
        { "10", "45", "30" }, // a replaced selection is judged like typing
        { "5ab", "5a", "5a" }, // a longer stored value can be shortened ...
        { "5ab", "5abc", "5ab" }, // ... but not lengthened
        { "5ab", "5xb", "5xb" },
        { "25", "0", "1" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            DaysField::afterEdit(QString::fromUtf8(c.before), QString::fromUtf8(c.edited)), QString::fromUtf8(c.after))
            << "\"" << c.before << "\" edited to \"" << c.edited << "\"";
    }
}

TEST(DaysField, LeavingABlankFieldPutsTenInIt)
{
    const struct
    {
        const char *text;
        const char *after;
    } cases[] = {
        { "", "10" },
        { " ", "10" },
        { "  ", "10" },
        { "7", "7" },
        { "5a", "5a" },
        { "\t", "\t" },
        { "   ", "   " },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DaysField::afterFocusLost(QString::fromUtf8(c.text)), QString::fromUtf8(c.after)) << c.text;
}

} // namespace
