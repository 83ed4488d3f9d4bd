/*
 * Checks that installFailureText makes the given reason a sentence ending in a period or question
 * mark, then adds one fixed sentence after a blank.
 */
#include "controller/UpdateInstallation.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateInstallation, theReasonEndsAsASentenceBeforeTheLastOne)
{
    const QString after = QStringLiteral("Tarvel Quenby stays as it was.");
    const struct
    {
        const char *reason;
        QString text;
    } cases[] = {
        { "The update archive holds a link: TarvelQuenby.app/evil-link",
            "The update archive holds a link: TarvelQuenby.app/evil-link. " + after },
        { "The new version cannot be started.", "The new version cannot be started. " + after },
        { "Is the disk full?", "Is the disk full? " + after },
        { "The folder /opt cannot be written to.\n", "The folder /opt cannot be written to. " + after },
        { "a reason with blanks after it  ", "a reason with blanks after it. " + after },
        { "", after },
    };
    // Trailing blanks and line ends are trimmed before a period is added, so "…to.\n" gives "…to.
    // ". An empty reason gives the fixed sentence alone.
    for (const auto &c : cases)
        EXPECT_EQ(UpdateInstallation::installFailureText(QString::fromUtf8(c.reason)), c.text) << c.reason;
}

} // namespace
