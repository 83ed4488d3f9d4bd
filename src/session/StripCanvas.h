#pragma once

#include <QPixmap>
#include <QWidget>

// A plain area of the notification strip that paints one picture as its backdrop, from its top left
// corner: once (the icon), or repeated across its width (the strip's shade, narrower than a wide window).
class StripCanvas : public QWidget
{
    Q_OBJECT
public:
    enum class Fill { Once, Repeat };

    explicit StripCanvas(QWidget *parent = nullptr, Fill fill = Fill::Once);

    void setBackdrop(const QPixmap &picture);
    QPixmap backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backdrop;
    Fill m_fill;
};
