#pragma once

#include <QLabel>

namespace platform {

// A plain-text label that shows all of a long text in its fixed width: on one line elided in the middle
// (both ends of a path or name stay readable), or wrapped at word boundaries, and inside a long word
// such as a path where it must. text() keeps the whole text.
class FittedLabel : public QLabel
{
public:
    enum class Fit { ElideMiddle, Wrap };

    FittedLabel(Fit fit, QWidget *parent);

    // The height the whole text needs at a width; the label itself keeps the geometry it is given.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return m_fit == Fit::Wrap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fit m_fit;
};

} // namespace platform
