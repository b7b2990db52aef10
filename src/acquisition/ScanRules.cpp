/*
 * Checks the artist and category chosen for a drive scan, builds the display form of performer
 * names, and names the full-scan category for a date. Text that matches a list entry exactly is
 * accepted as it stands, while new text is trimmed and checked first.
 */
#include "acquisition/ScanRules.h"

#include "acquisition/ImportPipeline.h"
#include "lists/PerfList.h"

#include <QLocale>

namespace ScanRules {

std::optional<ArtistNames> validArtist(const QString &text, const QStringList &knownArtists)
{
    if (text == kArtistPlaceholder)
        return std::nullopt;
    ArtistNames names;
    // A listed artist is split untrimmed, exactly as it appears in the list.
    if (knownArtists.contains(text)) {
        SplitArtistName(text, names.last, names.first);
        return names;
    }
    const QString trimmed = text.trimmed();
    // A lone comma would split into an empty last name and an empty first name.
    if (trimmed.isEmpty() || trimmed == QLatin1String(","))
        return std::nullopt;
    SplitArtistName(trimmed, names.last, names.first);
    return names;
}

std::optional<QString> validCategory(const QString &text, const QStringList &knownCategories)
{
    if (text == kCategoryPlaceholder)
        return std::nullopt;
    if (knownCategories.contains(text))
        return text;
    const QString trimmed = text.trimmed();
    // "  Jazz " is accepted as "Jazz"; "Rock & Roll" is refused.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('&')))
        return std::nullopt;
    return trimmed;
}

QString artistDisplayName(const QString &first, const QString &last)
{
    QString name = (last.trimmed() + QStringLiteral(", ") + first.trimmed()).trimmed();
    // "Bach" with an empty first name gives "Bach, ", trimmed to "Bach,", and the chop leaves
    // "Bach"; two empty names give "," and end as "".
    if (name.endsWith(QLatin1Char(',')))
        name.chop(1);
    return name;
}

QStringList artistDisplayNames(const TPerfList &performers, QList<int> *keys)
{
    QStringList first;
    QStringList last;
    QList<int> ids;
    performers.fillNameLists(first, last, ids);
    QStringList names;
    // first and last are indexed by the position in ids, so all three lists must be filled in
    // step.
    for (qsizetype i = 0; i < ids.size(); ++i)
        names << artistDisplayName(first[i], last[i]);
    if (keys)
        *keys = ids;
    return names;
}

QString fullScanCategory(const QDate &date)
{
    // The text follows the system locale, so the same day can give different category names on
    // differently set-up systems.
    return QStringLiteral("FullScan ") + QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace ScanRules
