#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TPerfList;

// The choices a drive scan asks for, and the names the scans give.
namespace ScanRules {

inline const QString kArtistPlaceholder = QStringLiteral("<Select or enter an artist>");
inline const QString kCategoryPlaceholder = QStringLiteral("<Select or enter a category>");
inline const QString kInvalidChoice =
    QStringLiteral("Please enter a valid artist and category for scanned MIDIs");
inline const QString kSystemScanArtist = QStringLiteral("TBD");

struct ArtistNames
{
    QString last;  // before the first comma
    QString first; // after it
};

// An artist from the list is split at its first comma; a new text must be 2 or more characters
// once trimmed, or 1 that is not a comma. The placeholder is never valid.
std::optional<ArtistNames> validArtist(const QString &text, const QStringList &knownArtists);
// A category from the list is taken unchanged; a new one, trimmed, must be non-empty and hold
// no "&". The placeholder is never valid.
std::optional<QString> validCategory(const QString &text, const QStringList &knownCategories);

// Trim(last) + ", " + Trim(first), trimmed, without a final comma.
QString artistDisplayName(const QString &first, const QString &last);
// Every performer in display form, with their keys in the same order.
QStringList artistDisplayNames(const TPerfList &performers, QList<int> *keys = nullptr);

// "FullScan " + the date in the system's short date format: one category per day.
QString fullScanCategory(const QDate &date);

} // namespace ScanRules
