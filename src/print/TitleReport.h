#pragma once

#include "print/PrintColumns.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class TMyDB;

// What a printed report lists: its title, one line per title key (the texts of every column,
// already trimmed) and the total playing time of the titles that could be read. A key whose
// title cannot be read keeps its place as a blank line and still counts.
struct TitleReport
{
    using Line = std::array<QString, kPrintColumnCount>;

    QString title;
    QList<Line> lines;
    qint64 totalSeconds = 0;

    int count() const { return int(lines.size()); }
};

// The report of the titles with these keys (decimal texts, in display order) as the store holds
// them; dates in the system's short date format.
TitleReport titleReport(const TMyDB &store, const QStringList &keys, const QString &title);
