#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QMimeData;
class QWidget;

namespace platform {

class DragOutSession;

// Drags a file-list row to a file manager and learns the folder it was dropped on.
//
// The drag carries the marker file "drag__tq.txt" and asks every file manager that can say where a drop
// went: on X11 by the X Direct Save protocol, everywhere by KDE's drop-extract D-Bus call, and, where
// X Direct Save is not there (Wayland), by the copy of the marker the file manager makes, looked for in
// the likely folders. The first usable answer wins. On X11 the marker file itself is not offered:
// file managers prefer a file list to X Direct Save and would copy the marker somewhere unwatched.
class DragOut : public QObject
{
    Q_OBJECT
public:
    // Stands in for the mouse-driven drag (which a headless test cannot run): gets the drag's session and
    // what the drag offers, plays a file manager's part, and says whether something took the drop.
    using StandIn = std::function<bool(DragOutSession &session, const QMimeData &offered)>;

    explicit DragOut(QObject *parent = nullptr);
    ~DragOut() override;

    // Drags the marker from source and returns when the mouse button is released (a click without a move
    // ends it at once). The answer follows by finished(), always after start() has returned: at once when
    // nothing took the drop, else with the first answer or, when none comes in time, empty. A drag started
    // before the last one's answer came ends that one without a signal.
    void start(QWidget *source, const QPixmap &picture = QPixmap());
    // Whether a drag runs or waits for its answer.
    bool isBusy() const;
    // The last drag's drop folder, without a trailing "/"; empty while there is none.
    QString dropFolder() const;

    // Deletes the file at path when it is the copy of the marker that one of the last drops made, and
    // still a regular, empty file of ours, changed after its drag began; true when it was deleted. A
    // user's own file of that name, a link, or a drop answered without a copy deletes nothing.
    bool deleteMarkerCopy(const QString &path);

    void setDragStandIn(StandIn standIn);
    // How long after the drop an answer is waited for (5 s unless set).
    void setAnswerWait(int ms);
    // The marker of the running or last drag; empty before the first.
    QString markerFile() const;

signals:
    // Once per drag: the drop folder without a trailing "/", or empty.
    void finished(const QString &folder);

private:
    struct Drag;

    std::unique_ptr<QMimeData> offer(Drag &drag);
    void runDrag(Drag &drag, QWidget *source, const QPixmap &picture);
    QByteArray directSaveRequested();
    void answered(Drag &drag);
    void finish(Drag &drag);
    void endQuietly();

    std::unique_ptr<Drag> m_drag;
    // Drops answered by a marker copy, for the cleanup that follows each; the oldest go first.
    std::deque<std::shared_ptr<DragOutSession>> m_madeCopies;
    StandIn m_standIn;
    int m_answerWaitMs = 5000;

    friend class OfferedData;
};

} // namespace platform
