#include "session/BackupsTable.h"

BackupsTable::BackupsTable(QObject *parent)
    : QObject(parent)
{ }

QString BackupsTable::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).value(column);
}

void BackupsTable::AddRow(const QStringList &record)
{
    QStringList row = record.mid(0, ColumnCount);
    while (row.size() < ColumnCount)
        row.append(QString());
    m_rows.append(row);
}
