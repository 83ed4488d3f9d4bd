#include "session/ProgressStrip.h"
#include "session/SessionFixture.h"
#include "session/StripCanvas.h"
#include "shell/AppImages.h"

#include <QImage>
#include <QPainter>

namespace {

QImage drawn(QWidget *canvas)
{
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    canvas->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class StripCanvasTest : public SessionFixture
{
};

// The strip's icon is a 16 x 16 picture on a 32 x 32 canvas: it shows once, at the top left corner.
TEST_F(StripCanvasTest, TheIconCanvasDrawsItsPictureOnce)
{
    SessionWin *session = newSession();
    const QImage icon = AppImages::progressicongray().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(icon.size(), QSize(16, 16));
    const QImage image = drawn(session->NotificationControls->IconCanvas);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(8, 8), icon.pixel(8, 8));
    for (const QPoint &outside : { QPoint(24, 8), QPoint(8, 24), QPoint(24, 24) })
        EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << "," << outside.y();
}

// The strip's backdrop, a vertical shade, carries on across a window wider than the picture.
TEST_F(StripCanvasTest, TheStripRepeatsItsBackdropAcrossAWideWindow)
{
    controller->prefs_ServerNotifications = QStringLiteral("ServerNotifications:Self");
    SessionWin *session = newSession();
    session->resize(1000, 400);
    const QPixmap backdrop = AppImages::notificationbg();
    ASSERT_LT(backdrop.width(), session->NotificationControls->width());
    session->NotificationControls->IconCanvas->hide();
    session->NotificationControls->notificationtext->hide();
    const QImage image = drawn(session->NotificationControls);
    EXPECT_EQ(qAlpha(image.pixel(backdrop.width() + 20, 5)), 255);
    EXPECT_EQ(image.pixel(backdrop.width() + 20, 5), image.pixel(20, 5));
}

} // namespace
