#include "platform/DragOut.h"

#include "platform/DirectSave.h"
#include "platform/DragMarker.h"
#include "platform/DragOutSession.h"
#include "platform/DropExtractService.h"
#include "platform/Folders.h"
#include "platform/MarkerWatch.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace platform {

namespace {

// How many drops back a marker copy can still be cleaned up.
constexpr size_t MadeCopiesKept = 8;

QPixmap outline()
{
    QPixmap picture(60, 60);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

} // namespace

struct DragOut::Drag
{
    quint64 serial = 0;
    std::shared_ptr<DragOutSession> session = std::make_shared<DragOutSession>();
    std::unique_ptr<DragMarker> marker;
    std::unique_ptr<DropExtractService> dropExtract;
    DirectSave directSave;
    MarkerWatch watch;
    QTimer deadline;
    bool dragging = false;
    bool done = false;
};

// What the drag offers. The direct-save format is rendered only when a file manager asks for it, and the
// asking is its answer. Qt keeps a drag's data a while after the drop for late requests: hence the guard.
class OfferedData : public QMimeData
{
public:
    explicit OfferedData(DragOut *owner)
        : m_owner(owner)
    { }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (format == DirectSave::format())
            return m_owner ? m_owner->directSaveRequested() : QByteArray("E");
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<DragOut> m_owner;
};

DragOut::DragOut(QObject *parent)
    : QObject(parent)
{ }

DragOut::~DragOut() = default;

void DragOut::start(QWidget *source, const QPixmap &picture)
{
    static quint64 serial = 0;
    endQuietly();
    m_drag = std::make_unique<Drag>();
    Drag &drag = *m_drag;
    drag.serial = ++serial;
    drag.session->begin();
    const QString temp = Folders::privateTemp();
    if (!temp.isEmpty())
        drag.marker = DragMarker::create(temp);
    runDrag(drag, source, picture);
}

std::unique_ptr<QMimeData> DragOut::offer(Drag &drag)
{
    auto offered = std::make_unique<OfferedData>(this);
    if (DirectSave::isAvailable()) {
        offered->setData(DirectSave::format(), QByteArray());
    } else if (drag.marker) {
        offered->setUrls({ QUrl::fromLocalFile(drag.marker->path()) });
        connect(&drag.watch, &MarkerWatch::seen, this, [this, &drag](const QString &path) {
            if (drag.session->answerMarkerCopy(path))
                answered(drag);
        });
        drag.watch.start(MarkerWatch::likelyFolders());
    }
    drag.dropExtract = std::make_unique<DropExtractService>([this, &drag](const QString &folder) {
        if (drag.session->answerDropExtract(folder))
            answered(drag);
    });
    if (drag.dropExtract->publish()) {
        offered->setData(DropExtractService::serviceFormat(), drag.dropExtract->service().toUtf8());
        offered->setData(DropExtractService::pathFormat(), drag.dropExtract->path().toUtf8());
    } else {
        drag.dropExtract.reset();
    }
    return offered;
}

void DragOut::runDrag(Drag &drag, QWidget *source, const QPixmap &picture)
{
    const QPointer<DragOut> self(this);
    std::unique_ptr<QMimeData> offered = offer(drag);
    drag.dragging = true;
    bool taken = false;
    if (m_standIn) {
        taken = m_standIn(*drag.session, *offered);
    } else if (source) {
        // Qt owns the drag object and its data, and deletes them when the file manager is done with them.
        auto *qdrag = new QDrag(source);
        qdrag->setMimeData(offered.release());
        qdrag->setPixmap(picture.isNull() ? outline() : picture);
        // The window that runs the drag owns the XDND selection only once the drag has begun, inside
        // exec()'s own loop.
        if (DirectSave::isAvailable()) {
            const quint64 serial = drag.serial;
            QTimer::singleShot(0, this, [this, serial] {
                if (m_drag && m_drag->serial == serial && m_drag->dragging)
                    m_drag->directSave.arm(DragMarker::fileName().toUtf8());
            });
        }
        taken = qdrag->exec(Qt::CopyAction, Qt::CopyAction) != Qt::IgnoreAction;
    }
    // The loop of the drag runs everything else: the window may be gone, or a new drag begun.
    if (!self || m_drag.get() != &drag)
        return;
    drag.dragging = false;
    drag.session->dropped(taken, m_answerWaitMs);
    if (!drag.session->isOpen()) {
        finish(drag);
        return;
    }
    drag.deadline.setSingleShot(true);
    connect(&drag.deadline, &QTimer::timeout, this, [this, &drag] { finish(drag); });
    drag.deadline.start(m_answerWaitMs);
}

QByteArray DragOut::directSaveRequested()
{
    if (!m_drag)
        return QByteArrayLiteral("E");
    Drag &drag = *m_drag;
    // "S": the program saves there itself (by the download); "E": it cannot.
    if (drag.session->answer() == DragOutSession::Answer::DirectSave)
        return QByteArrayLiteral("S");
    if (!drag.session->answerDirectSave(drag.directSave.answer()))
        return QByteArrayLiteral("E");
    answered(drag);
    return QByteArrayLiteral("S");
}

void DragOut::answered(Drag &drag)
{
    // During the drag the answer waits for its end, so the listener never runs inside the drag's loop.
    if (!drag.dragging)
        finish(drag);
}

void DragOut::finish(Drag &drag)
{
    if (drag.done)
        return;
    endQuietly();
    const std::shared_ptr<DragOutSession> &session = drag.session;
    if (session->answer() == DragOutSession::Answer::MarkerCopy) {
        m_madeCopies.push_back(session);
        if (m_madeCopies.size() > MadeCopiesKept)
            m_madeCopies.pop_front();
    }
    // The answer may come from inside Qt's selection handling or a D-Bus call: the listener hears of it
    // from the event loop, and only while no newer drag has begun.
    const quint64 serial = drag.serial;
    const QString folder = session->folder();
    QMetaObject::invokeMethod(
        this,
        [this, serial, folder] {
            if (m_drag && m_drag->serial == serial)
                emit finished(folder);
        },
        Qt::QueuedConnection);
}

void DragOut::endQuietly()
{
    if (!m_drag || m_drag->done)
        return;
    Drag &drag = *m_drag;
    drag.done = true;
    drag.session->close();
    drag.deadline.stop();
    drag.watch.stop();
    drag.directSave.disarm();
    if (drag.dropExtract) {
        // This may run inside the object's own D-Bus call.
        drag.dropExtract->withdraw();
        drag.dropExtract.release()->deleteLater();
    }
}

bool DragOut::isBusy() const
{
    return m_drag && !m_drag->done;
}

QString DragOut::dropFolder() const
{
    return m_drag && m_drag->done ? m_drag->session->folder() : QString();
}

bool DragOut::deleteMarkerCopy(const QString &path)
{
    for (auto it = m_madeCopies.begin(); it != m_madeCopies.end(); ++it) {
        if ((*it)->deleteMarkerCopy(path)) {
            m_madeCopies.erase(it);
            return true;
        }
    }
    return false;
}

void DragOut::setDragStandIn(StandIn standIn)
{
    m_standIn = std::move(standIn);
}

void DragOut::setAnswerWait(int ms)
{
    m_answerWaitMs = std::max(0, ms);
}

QString DragOut::markerFile() const
{
    return m_drag && m_drag->marker ? m_drag->marker->path() : QString();
}

} // namespace platform
