#include "connect/BookmarkMenuClass.h"
#include "platform/ShownName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// The text of a bookmark's entry in the Bookmarks menu, which Qt lays out whole at each opening of the menu.
namespace {

TEST(BookmarkMenuClass, AnEntryShowsItsNameWithinALineAndKeepsItWhole)
{
    const QString ellipsis(QChar(0x2026));
    const struct
    {
        const char *what;
        QString name;
        QString text;
    } cases[] = {
        { "a short name, untouched", QStringLiteral("Work"), QStringLiteral("Work") },
        { "one that just fits", QString(platform::MessageNameLength, QLatin1Char('x')),
            QString(platform::MessageNameLength, QLatin1Char('x')) },
        { "a long one gives up its middle", QStringLiteral("Start") + QString(1000, QLatin1Char('x')) + "end",
            QStringLiteral("Start") + QString(35, QLatin1Char('x')) + ellipsis + QString(36, QLatin1Char('x'))
                + "end" },
        { "its key mark doubled", QStringLiteral("R&D"), QStringLiteral("R&&D") },
        { "doubled after the cut, so never halved", "&" + QString(200, QLatin1Char('x')) + "&",
            "&&" + QString(39, QLatin1Char('x')) + ellipsis + QString(38, QLatin1Char('x')) + "&&" },
        { "a tab, which would start the key shown, as its code", QStringLiteral("a\tb"), QStringLiteral("a<U+0009>b") },
        { "a reordering character as its code", QStringLiteral("a\u202Eb"), QStringLiteral("a<U+202E>b") },
    };
    for (const auto &c : cases) {
        const BookmarkMenuClass entry(c.name, ConnectionDetails {}, BookmarkMenuClass::Controller {});
        EXPECT_EQ(entry.Text, c.text) << c.what;
        EXPECT_EQ(entry.Name, c.name) << c.what << ": the entry keeps the whole name";
    }
}

} // namespace
