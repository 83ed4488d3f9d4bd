#pragma once

#include <QPixmap>
#include <QWidget>

// A plain area that paints one picture as its backdrop, from its top left corner.
class StripCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit StripCanvas(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap &picture);
    QPixmap backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backdrop;
};
