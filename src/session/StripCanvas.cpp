#include "session/StripCanvas.h"

#include <QPainter>

StripCanvas::StripCanvas(QWidget *parent, Fill fill)
    : QWidget(parent)
    , m_fill(fill)
{
    setFocusPolicy(Qt::NoFocus);
}

void StripCanvas::setBackdrop(const QPixmap &picture)
{
    m_backdrop = picture;
    update();
}

void StripCanvas::paintEvent(QPaintEvent *)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    if (m_fill == Fill::Repeat)
        painter.drawTiledPixmap(rect(), m_backdrop);
    else
        painter.drawPixmap(0, 0, m_backdrop);
}
