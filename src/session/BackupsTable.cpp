#include "session/BackupsTable.h"

#include "platform/LeadingNumber.h"
#include "platform/LineReader.h"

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

QList<QStringList> BackupsTable::readDefinition(const QString &path)
{
    QList<QStringList> records;
    platform::LineReader reader(path);
    if (!reader.isOpen())
        return records;
    const int count = platform::leadingNumber(reader.readLine());
    // A count larger than the file would otherwise make empty records out of reads past its end.
    for (int i = 0; i < count && !reader.atEnd(); ++i) {
        QStringList record;
        for (int field = 0; field < ColumnCount; ++field)
            record.append(reader.readLine());
        records.append(record);
    }
    return records;
}
