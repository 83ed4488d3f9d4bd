#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A session's backup records, one row of seven texts each: remote folder, item name, backup date,
// item type, size text, backup copy location, keep-until date. Never shown.
class BackupsTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7;

    explicit BackupsTable(QObject *parent = nullptr);

    int ListCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    void AddRow(const QStringList &record);
    void DeleteAllRows() { m_rows.clear(); }

    // The records of a backups definition file: a count line, then seven lines per record. Reading
    // stops at the count or at the end of the file, whichever comes first; a missing file has none.
    static QList<QStringList> readDefinition(const QString &path);

private:
    QList<QStringList> m_rows;
};
