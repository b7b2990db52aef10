/*
 * Gives each PrintColumn its printed caption and tells whether its cells are centred; the report
 * printer uses both for the caption row and for placing cell text.
 */
#include "print/PrintColumns.h"

QString printColumnCaption(PrintColumn column)
{
    switch (column) {
    case PrintColumn::Category:
        return QStringLiteral("Category");
    case PrintColumn::Artist:
        return QStringLiteral("Artist");
    case PrintColumn::Title:
        return QStringLiteral("Title");
    case PrintColumn::Duration:
        return QStringLiteral("Duration");
    case PrintColumn::Origin:
        return QStringLiteral("Origin");
    case PrintColumn::DateObtained:
        return QStringLiteral("Date obtained");
    }
    // Reached only by a value outside the enumerators, which gets an empty caption.
    return {};
}

bool printColumnCentred(PrintColumn column)
{
    return column == PrintColumn::Duration || column == PrintColumn::DateObtained;
}
