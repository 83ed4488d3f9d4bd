#include "platform/FittedLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace platform {

namespace {

// Lays the text out in lines of the width; returns the height used.
qreal layOut(QTextLayout &layout, qreal width)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QString withLineSeparators(QString text)
{
    // QTextLayout breaks lines only at the Unicode separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

FittedLabel::FittedLabel(Fit fit, QWidget *parent)
    : QLabel(parent)
    , m_fit(fit)
{
    setTextFormat(Qt::PlainText);
}

int FittedLabel::heightForWidth(int width) const
{
    if (m_fit != Fit::Wrap)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    QTextLayout layout(withLineSeparators(text()), font());
    const qreal height = layOut(layout, std::max(1, width - margins.left() - margins.right()));
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

void FittedLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    if (m_fit == Fit::ElideMiddle) {
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
        return;
    }
    QTextLayout layout(withLineSeparators(text()), font());
    layOut(layout, area.width());
    painter.setClipRect(area);
    layout.draw(&painter, area.topLeft());
}

} // namespace platform
