#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// KDE's drop-extract convention: the drag names a D-Bus service and object path, and a KDE file manager
// that gets the drop calls the object back with the folder it was dropped on.
class DropExtractService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ark.DndExtract")
public:
    explicit DropExtractService(std::function<void(const QString &folder)> onAnswer, QObject *parent = nullptr);
    ~DropExtractService() override;

    // The formats of the drag that carry the service and the object path.
    static QString serviceFormat();
    static QString pathFormat();
    // Whether a session bus is there to be reached. Nothing is started to find out: without an address or
    // the user's bus socket there is none (libdbus would otherwise try to launch one).
    static bool sessionBusAvailable();

    // Registers the object at a new, hard to guess path on the session bus; false without one.
    bool publish();
    // Unregisters the object and drops the listener; later calls find nothing.
    void withdraw();
    QString service() const { return m_service; }
    QString path() const { return m_path; }

public slots:
    // Called by the file manager over D-Bus; the name is the convention's.
    Q_SCRIPTABLE void extractSelectedFilesTo(const QString &folder);

private:
    std::function<void(const QString &)> m_onAnswer;
    QString m_service;
    QString m_path;
};

} // namespace platform
