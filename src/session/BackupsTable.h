#pragma once

#include "dialogs/BackupsDefinitionFile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A session's backup records, one row of seven texts each, as the backups definition file holds them:
// remote folder, item name, backup date, item type, size text, backup copy location, keep-until date.
// Never shown.
class BackupsTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = BackupsDefinitionFile::FieldCount;

    explicit BackupsTable(QObject *parent = nullptr);

    int ListCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    const QList<QStringList> &rows() const { return m_rows; }
    void AddRow(const QStringList &record);
    void DeleteAllRows() { m_rows.clear(); }

private:
    QList<QStringList> m_rows;
};
