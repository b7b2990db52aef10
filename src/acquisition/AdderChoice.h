#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class TCatList;
class TPerfList;

// The identifier that leaves a field of the edited titles as it is.
inline constexpr qint32 kLeaveUnchanged = -99;

// The artist as the tune adder lists it: "Last, First", or the last name alone.
QString artistDisplayName(const QString &first, const QString &last);

// One combo box of the tune adder as OK finds it: the index of the entry selected, or -1 when
// the text was typed (or left as the set-up showed it).
struct AdderBox
{
    int selected = -1;
    QString text;
};

// What OK resolves: the title text and the category and artist identifiers, or not accepted
// (the window closes with Cancel).
struct AdderChoice
{
    bool accepted = false;
    QString title;
    qint32 categoryId = kLeaveUnchanged;
    qint32 artistId = kLeaveUnchanged;
};

// Resolves the adder's boxes to identifiers. `categoryIds` and `artistIds` are the identifier
// lists parallel to the boxes' entries (decimal text); an entry past their end is the appended
// "<No common ...>" entry of the several-titles set-up and gives kLeaveUnchanged. A typed name
// is found or created in the lists, the artist split at its first comma into last and first
// name. A typed name that is blank cancels before anything is created.
AdderChoice resolveAdderChoice(const QString &titleText, const AdderBox &category,
                               const QStringList &categoryIds, const AdderBox &artist,
                               const QStringList &artistIds, TCatList &categories,
                               TPerfList &performers);
