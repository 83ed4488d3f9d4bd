#include "dialogs/ProgressWin.h"

#include "ftpkit/FTPModule.h"
#include "platform/FittedLabel.h"
#include "platform/Fonts.h"
#include "platform/ProgressBars.h"
#include "platform/Sheet.h"
#include "platform/ShownName.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace {

// The lines elide in the middle, so the start and the end of a long name both show.
QLabel *line(QWidget *parent, const QRect &geometry, int size, bool bold)
{
    auto *l = new platform::FittedLabel(platform::FittedLabel::Fit::ElideMiddle, parent);
    l->setFont(bold ? platform::Fonts::boldSystem(size) : platform::Fonts::system(size));
    // A fixed size: a new text then asks no relayout of the sheet, an event for every file of a queue.
    l->setFixedSize(geometry.size());
    l->move(geometry.topLeft());
    // Names in the steps come from the server: never rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

ProgressWin::ProgressWin()
    : AbortButton(new QPushButton(QStringLiteral("Cancel"), this))
    , TaskField(line(this, QRect(14, 11, 222, 20), 13, true))
    , ProgressField(line(this, QRect(14, 32, 222, 20), 11, false))
    , TransferBar(new QProgressBar(this))
    , TransferDetails(line(this, QRect(14, 69, 141, 20), 11, false))
{
    setWindowTitle(QStringLiteral("Progress"));
    // A sheet: its close box answers as Cancel does; it is never minimised or maximised apart from its window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(253, 123);
    AbortButton->setGeometry(167, 85, 69, 20);
    AbortButton->setFont(platform::Fonts::system(13));
    AbortButton->setAutoDefault(false);
    connect(AbortButton, &QPushButton::clicked, this, &ProgressWin::AbortButton_Action);
    TransferBar->setFixedSize(222, 12); // as the lines: a new range asks no relayout
    TransferBar->move(14, 55);
    TransferBar->setTextVisible(false);
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
    m_frame.setSingleShot(true);
    // 20 frames a second: the lines and the bar look live, and cost a third of the drawing 60 would.
    m_frame.setInterval(50);
    // A frame with changes of its own waits for the next one: a quiet sheet runs no timer.
    connect(&m_frame, &QTimer::timeout, this, [this] {
        if (changesPending()) {
            showPending();
            m_frame.start();
        }
    });
}

// The first change after a quiet frame shows at once; the ones that follow wait for the frame's end, and only
// the last of each line is then set. The drawing is never held from one turn of the event loop to the next:
// Qt draws at the turn after a change, and a steady stream of small files would keep every frame back.
void ProgressWin::changed()
{
    if (!isVisible()) {
        showPending();
        show();
        m_frame.start();
        return;
    }
    if (m_frame.isActive())
        return;
    showPending();
    m_frame.start();
}

void ProgressWin::showPending()
{
    if (m_pending.texts) {
        TaskField->setText(platform::shownName(m_pending.task));
        ProgressField->setText(platform::shownName(m_pending.detail));
    }
    if (m_pending.transfer) {
        const double done = m_pending.done;
        const double total = m_pending.total;
        // The bar draws itself at once when its value moves: held while it is set, it is drawn with the lines
        // at the next turn, never ahead of them.
        TransferBar->setUpdatesEnabled(false);
        if (total < done) {
            TransferBar->setRange(0, 0);
            TransferBar->setValue(0);
        } else {
            platform::setProgress(TransferBar, done, total);
        }
        TransferBar->setUpdatesEnabled(true);
        TransferDetails->setText(ftpkit::FormatTransfer(done, total));
    }
    m_pending = {};
}

void ProgressWin::Set(QWidget *session)
{
    Parent = session;
    platform::showSheet(this, session, platform::SheetKind::Progress);
}

QWidget *ProgressWin::session() const
{
    return Parent;
}

void ProgressWin::Update(const QString &task, const QString &detail)
{
    m_pending.texts = true;
    m_pending.task = task;
    m_pending.detail = detail;
    changed();
}

void ProgressWin::Transfer(double done, double total, double /*step*/)
{
    m_pending.transfer = true;
    m_pending.done = std::isfinite(done) && done > 0 ? done : 0;
    m_pending.total = std::isfinite(total) && total > 0 ? total : 0;
    changed();
}

void ProgressWin::Hide()
{
    m_frame.stop();
    m_pending = {};
    hide();
    AbortButton->setEnabled(true);
    TaskField->clear();
    ProgressField->clear();
    TransferDetails->clear();
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
}

void ProgressWin::AbortButton_Action()
{
    // The session may hide this sheet, or close it, while it aborts.
    QPointer<ProgressWin> self(this);
    if (Parent)
        emit abortRequested();
    if (!self)
        return;
    AbortButton->setEnabled(false);
    Hide();
}

void ProgressWin::reject()
{
    AbortButton_Action();
}

void ProgressWin::Event_Close()
{
    Parent = nullptr;
}
