#include "platform/FittedLabel.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

using platform::FittedLabel;

TEST(FittedLabel, WrapsAtWordsAndInsideWordsTooLongForALine)
{
    FittedLabel label(FittedLabel::Fit::Wrap, nullptr);
    label.setFont(platform::Fonts::system(11));
    const int line = QFontMetrics(label.font()).lineSpacing();
    const QString path = QStringLiteral("/home/someone/a/rather/deep/folder/of/projects/Desktop/img_1.jpg");
    const struct
    {
        QString text;
        int minLines;
        int maxLines;
    } cases[] = {
        { QStringLiteral("Login incorrect."), 1, 1 },
        { QStringLiteral("one\ntwo"), 2, 2 },
        { path, 2, 3 },
        { path + path + path, 4, 8 },
        { QStringLiteral("The local file ") + path + QStringLiteral(" could not be written."), 3, 5 },
    };
    for (const auto &c : cases) {
        label.setText(c.text);
        const int height = label.heightForWidth(210);
        EXPECT_GE(height, c.minLines * line - 1) << c.text.toStdString();
        EXPECT_LE(height, c.maxLines * line + 1) << c.text.toStdString();
    }
    EXPECT_TRUE(label.hasHeightForWidth());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(Fonts, TextSizesArePixelsWithTheDesignedDefaults)
{
    const struct
    {
        QFont font;
        int pixels;
    } cases[] = {
        { platform::Fonts::system(), 13 },
        { platform::Fonts::system(11), 11 },
        { platform::Fonts::system(13), 13 },
        { platform::Fonts::smallSystem(), 11 },
        { platform::Fonts::smallSystem(9), 9 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.font.pixelSize(), c.pixels);
        EXPECT_EQ(c.font.family(), QApplication::font().family());
    }
}
