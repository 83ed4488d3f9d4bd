#include "platform/ShownName.h"

#include <gtest/gtest.h>

using platform::shownName;

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(ShownName, ShowsWhatWouldHideOrReorderAsItsCode)
{
    const struct
    {
        const char *what;
        QString name;
        QString shown;
    } cases[] = {
        { "plain", u(u"report 2024.txt"), u(u"report 2024.txt") },
        { "other scripts and emoji as they are", u(u"日本語 שלום café 👍🏽"),
            u(u"日本語 שלום café 👍🏽") },
        { "joiners kept", u(u"می\u200cخواهم 👨\u200d👩"), u(u"می\u200cخواهم 👨\u200d👩") },
        { "right-to-left override", u(u"rtl\u202Eexe.png"), u(u"rtl<U+202E>exe.png") },
        { "every bidirectional control", u(u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069"),
            u(u"<U+061C><U+200E><U+200F><U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069>") },
        { "line ends, tab, escape, delete, C1", u(u"a\nb\r\tc\u001b\u007f\u0085"),
            u(u"a<U+000A>b<U+000D><U+0009>c<U+001B><U+007F><U+0085>") },
        { "NUL", QString(QChar(0)) + u(u"x"), u(u"<U+0000>x") },
        { "line and paragraph separators", u(u"a\u2028b\u2029"), u(u"a<U+2028>b<U+2029>") },
        { "invisible format characters", u(u"a\u200Bb\uFEFF\u00AD"), u(u"a<U+200B>b<U+FEFF><U+00AD>") },
        { "a format character beyond the first plane", u(u"flag\U000E0067"), u(u"flag<U+E0067>") },
        { "a lone surrogate", u(u"a") + QChar(0xD800) + u(u"b"), u(u"a<U+D800>b") },
        { "the text of a code is itself plain", u(u"<U+202E>"), u(u"<U+202E>") },
        { "empty", QString(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shownName(c.name), c.shown) << c.what;
}

TEST(ShownName, ElidesTheMiddleOfALongNameWithinItsLength)
{
    const QString ellipsis(QChar(0x2026));
    const struct
    {
        const char *what;
        QString name;
        qsizetype max;
        QString shown;
    } cases[] = {
        { "fits exactly", u(u"abcdefghij"), 10, u(u"abcdefghij") },
        { "one over", u(u"abcdefghijk"), 10, u(u"abcde") + ellipsis + u(u"hijk") },
        { "the extension stays", QString(300, QLatin1Char('x')) + u(u".png"), 12,
            u(u"xxxxxx") + ellipsis + u(u"x.png") },
        { "no limit", QString(500, QLatin1Char('y')), 0, QString(500, QLatin1Char('y')) },
        { "a code is never cut", u(u"ab\u202Ecdefgh"), 8, u(u"ab") + ellipsis + u(u"defgh") },
        { "a surrogate pair is never cut", u(u"a😀😀😀😀b"), 6, u(u"a😀") + ellipsis + u(u"b") },
        { "codes count in the length", QString(100, QChar(0x202E)), 20, u(u"<U+202E>") + ellipsis + u(u"<U+202E>") },
        { "short enough until its codes show", u(u"ab\u202Ec"), 8, u(u"ab") + ellipsis + u(u"c") },
        { "a lone surrogate at the end is a code, read from the end too", QString(20, QLatin1Char('x')) + QChar(0xDC00),
            20, QString(10, QLatin1Char('x')) + ellipsis + u(u"x<U+DC00>") },
        { "a name of megabytes", u(u"\u202Estart") + QString(4 << 20, QLatin1Char('m')) + u(u"end\u202E"), 20,
            u(u"<U+202E>st") + ellipsis + u(u"d<U+202E>") },
    };
    for (const auto &c : cases) {
        const QString shown = shownName(c.name, c.max);
        EXPECT_EQ(shown, c.shown) << c.what;
        if (c.max > 0) {
            EXPECT_LE(shown.size(), c.max) << c.what;
        }
    }
    // A name of 10,000 bytes, as a hostile server lists it, fits a message's line or two.
    EXPECT_EQ(
        shownName(QString(10000, QLatin1Char('n')), platform::MessageNameLength).size(), platform::MessageNameLength);
}

} // namespace
