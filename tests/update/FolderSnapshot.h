#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>

// Every item below a folder with its kind, mode and content, the folders in skip left out: two equal snapshots
// mean nothing changed.
inline QMap<QString, QByteArray> snapshot(const QString &folder, const QStringList &skip = {})
{
    QMap<QString, QByteArray> items;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (std::any_of(skip.begin(), skip.end(), [&](const QString &s) { return path.startsWith(s + '/'); }))
            continue;
        const QFileInfo info(path);
        QByteArray item = QByteArray::number(int(info.permissions()), 16);
        if (info.isSymLink()) {
            item += " link " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            item += " folder";
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                item += " " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        items.insert(QDir(folder).relativeFilePath(path), item);
    }
    return items;
}

// The names in a folder, hidden ones included, in order.
inline QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
