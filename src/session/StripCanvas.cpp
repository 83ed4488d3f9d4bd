#include "session/StripCanvas.h"

#include <QPainter>

StripCanvas::StripCanvas(QWidget *parent)
    : QWidget(parent)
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
    // A backdrop narrower than the strip repeats across it.
    painter.drawTiledPixmap(rect(), m_backdrop);
}
