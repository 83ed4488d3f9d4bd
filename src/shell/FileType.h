#pragma once

#include <QString>
#include <QStringList>

// A declared document type: what save dialogs offer and what the Mac type and creator codes of an
// opened file are matched against.
struct FileType
{
    QString name;
    QStringList extensions; // with their leading dot
    QString macType;
    QString macCreator;

    // The save dialog's filter for this type, e.g. "Tarvel Quenby Desktop Link (*.lnkx)".
    QString dialogFilter() const;
    // Whether the file carries this type's codes (letter case aside). Its name and extension play no
    // part: a file whose codes were lost is not of this type, whatever it is called.
    bool isTypeOf(const QString &path) const;
};
