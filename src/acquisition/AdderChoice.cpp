/*
 * Turns the tune adder's category and artist boxes into identifiers. A listed entry maps through
 * its parallel identifier list, and a typed name is looked up or created in the category or
 * performer list. The names shown for artists are built in the "Last, First" form.
 */
#include "acquisition/AdderChoice.h"

#include "acquisition/ImportPipeline.h"
#include "lists/CatList.h"
#include "lists/PerfList.h"

QString artistDisplayName(const QString &first, const QString &last)
{
    // For example, last "Smith" and first "" give "Smith, ", trimmed to "Smith,", and the trailing
    // comma is chopped to leave "Smith".
    QString name = (last.trimmed() + QStringLiteral(", ") + first.trimmed()).trimmed();
    if (name.endsWith(QLatin1Char(',')))
        name.chop(1);
    return name;
}

namespace {

qint32 listedId(const AdderBox &box, const QStringList &ids)
{
    // Only called for a selected entry (index 0 or more); an index past the identifier list gives
    // kLeaveUnchanged.
    return box.selected < ids.size() ? ids[box.selected].toInt() : kLeaveUnchanged;
}

} // namespace

AdderChoice resolveAdderChoice(const QString &titleText, const AdderBox &category,
                               const QStringList &categoryIds, const AdderBox &artist,
                               const QStringList &artistIds, TCatList &categories,
                               TPerfList &performers)
{
    AdderChoice choice;
    // A negative index means the box text was typed rather than picked.
    const bool categoryTyped = category.selected < 0;
    const bool artistTyped = artist.selected < 0;
    // A blank typed name would make a nameless category or performer.
    if ((categoryTyped && category.text.trimmed().isEmpty()) ||
        (artistTyped && (artist.text.trimmed().isEmpty() || category.text.trimmed().isEmpty())))
        return choice;

    // The typed name is trimmed before lookup, so surrounding spaces neither create a second
    // category nor get stored.
    choice.categoryId = categoryTyped ? categories.getOrCreate(category.text.trimmed())
                                      : listedId(category, categoryIds);
    if (artistTyped) {
        QString last;
        QString first;
        SplitArtistName(artist.text, last, first);
        choice.artistId = performers.getOrCreate(first.trimmed(), last.trimmed());
    } else {
        choice.artistId = listedId(artist, artistIds);
    }
    choice.title = titleText;
    // Set only after both identifiers are resolved; the early return leaves the default, not
    // accepted, with both identifiers kLeaveUnchanged.
    choice.accepted = true;
    return choice;
}
