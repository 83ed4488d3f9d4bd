#include "platform/DragMarker.h"

#include "platform/FileCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

DragMarker::~DragMarker() = default;

QString DragMarker::fileName()
{
    return QStringLiteral("drag__tq.txt");
}

bool DragMarker::isMarker(const QString &pathOrName)
{
    QString name = pathOrName;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.compare(fileName(), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<DragMarker> DragMarker::create(const QString &folder)
{
    std::unique_ptr<DragMarker> marker(new DragMarker);
    // mkdtemp makes the folder with mode 0700 and fails rather than reuse a name someone else made.
    marker->m_folder = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/drag-XXXXXX"));
    if (!marker->m_folder->isValid())
        return nullptr;
    marker->m_path = marker->m_folder->path() + QLatin1Char('/') + fileName();
    // A new name in a folder only we can write to; O_NOFOLLOW and O_EXCL make sure of it all the same.
    const int fd = ::open(
        QFile::encodeName(marker->m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // A file system without extended attributes keeps the marker visible; it serves all the same.
    static_cast<void>(FileCodes::setInvisible(fd, true));
    ::close(fd);
    return marker;
}

QString DragMarker::folder() const
{
    return m_folder->path();
}

} // namespace platform
