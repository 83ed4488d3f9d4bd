#include "support/ClippedTexts.h"

#include "platform/FittedLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

namespace {

QString described(const QString &text, const QSize &needs, const QSize &has)
{
    return QStringLiteral("%1 (needs %2x%3, has %4x%5)")
        .arg(text)
        .arg(needs.width())
        .arg(needs.height())
        .arg(has.width())
        .arg(has.height());
}

} // namespace

QStringList clippedTexts(const QWidget *window)
{
    QStringList clipped;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || label->wordWrap() || dynamic_cast<const platform::FittedLabel *>(label))
            continue;
        const QFontMetrics metrics(label->font());
        const QSize needs(metrics.horizontalAdvance(label->text()), metrics.height());
        const QSize has = label->contentsRect().size();
        if (needs.width() > has.width() || needs.height() > has.height())
            clipped.append(described(label->text(), needs, has));
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty()
            || !(qobject_cast<const QPushButton *>(button) || qobject_cast<const QCheckBox *>(button)))
            continue;
        // A check box's text starts after its box; a push button's sits between the frame's margins.
        const QFontMetrics metrics(button->font());
        int room = button->width();
        if (qobject_cast<const QCheckBox *>(button))
            room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else
            room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QSize needs(metrics.horizontalAdvance(button->text()), metrics.height());
        if (needs.width() > room || needs.height() > button->height())
            clipped.append(described(button->text(), needs, QSize(room, button->height())));
    }
    return clipped;
}
