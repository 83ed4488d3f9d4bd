#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace platform {

// The empty file a row drag carries to a file manager: where the file manager puts it (or where it says
// it would) is the folder the row was dropped on.
class DragMarker
{
public:
    DragMarker(const DragMarker &) = delete;
    DragMarker &operator=(const DragMarker &) = delete;
    ~DragMarker();

    // "drag__tq.txt"
    static QString fileName();
    // Whether a dropped item (a path or a bare name, a folder's trailing "/" allowed) is the marker or a
    // copy of it, letter case ignored; the drop upload skips such items.
    static bool isMarker(const QString &pathOrName);

    // Makes the marker, empty and invisible, in a new private folder (mode 0700) below folder, which must
    // exist. Null when that fails. The folder and the marker go when the object does.
    static std::unique_ptr<DragMarker> create(const QString &folder);

    QString path() const { return m_path; }
    QString folder() const;

private:
    DragMarker() = default;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

} // namespace platform
