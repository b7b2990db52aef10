/*
 * Holds the performer list from its list file, sorted by last name. It answers names by key, finds
 * or adds performers by name, and saves the list. load drops non-positive and duplicate keys and
 * keeps the file aside when it does. getOrCreate writes the file as soon as it adds a performer.
 * save first purges performers that no live title of the linked store uses, and does so only while
 * that store holds the library.
 */
#include "lists/PerfList.h"

#include "lists/AsciiCase.h"
#include "lists/ListFile.h"
#include "store/MyDB.h"

#include <QSet>
#include <algorithm>

namespace {

using listfile::fitted;

void sortByLastName(QList<PerformerRec> &list)
{
    // The stable sort keeps performers with equal last names in file order.
    std::stable_sort(list.begin(), list.end(), [](const PerformerRec &a, const PerformerRec &b) {
        return asciicase::less(a.lastName, b.lastName);
    });
}

} // namespace

TPerfList::TPerfList(const QString &programFolder)
    : m_path(programFolder + QStringLiteral("Artists.des"))
{
}

bool TPerfList::load(const QString &listName)
{
    // Only the file name changes; the folder is kept. For example, "/p/Artists.des" with "Other"
    // becomes "/p/Other.des".
    m_path =
        m_path.left(m_path.lastIndexOf(QLatin1Char('/')) + 1) + listName + QStringLiteral(".des");
    m_list.clear();
    QByteArray bytes;
    m_notes.clear();
    if (!listfile::read(m_path, kRecordSize, bytes, m_error, m_notes))
        return false;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    QSet<int> keys;
    int dropped = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kRecordSize) {
        const PerformerRec rec = decodePerformer(data + at);
        // A damaged list must not give two performers one key: the first one keeps it.
        if (rec.key < 1 || keys.contains(rec.key)) {
            ++dropped;
            continue;
        }
        keys.insert(rec.key);
        m_list << rec;
    }
    sortByLastName(m_list);
    // The next save writes the list without them.
    return dropped == 0 || listfile::keepCopyAside(
                               m_path, dropped, QStringLiteral("a duplicate or non-positive key"),
                               m_error, m_notes);
}

int TPerfList::indexOfKey(int key) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].key == key)
            return i;
    }
    return -1;
}

void TPerfList::performerNames(int performerKey, QString &first, QString &last) const
{
    const int index = indexOfKey(performerKey);
    first = index < 0 ? QString() : m_list[index].firstName;
    last = index < 0 ? QString() : m_list[index].lastName;
}

int TPerfList::keyOfNames(const QString &first, const QString &last) const
{
    // Names longer than a field are compared as they would be stored.
    const QString f = fitted(first, kNameLength);
    const QString l = fitted(last, kNameLength);
    for (const PerformerRec &p : m_list) {
        if (asciicase::equal(p.firstName, f) && asciicase::equal(p.lastName, l))
            return p.key;
    }
    // 0 never matches a performer, because load drops keys below 1 and new keys start at 1.
    return 0;
}

int TPerfList::highestKey() const
{
    int highest = 0;
    for (const PerformerRec &p : m_list)
        highest = std::max(highest, p.key);
    return highest;
}

int TPerfList::getOrCreate(const QString &first, const QString &last)
{
    if (const int key = keyOfNames(first, last))
        return key;
    PerformerRec rec;
    // Example: with a highest key of 12 the new performer gets 13; an empty list gives 1. A new
    // performer is appended after the sorted ones.
    rec.key = highestKey() + 1;
    rec.firstName = fitted(first, kNameLength);
    rec.lastName = fitted(last, kNameLength);
    // The outer trim drops the joining space when a name is missing, so a blank first name and
    // "Smith" give "Smith".
    rec.fullName =
        fitted((first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed(), kFullNameLength);
    // A failed write keeps the performer in memory (errorText() tells why); the save at
    // shutdown writes the whole list again.
    m_list << rec;
    writeFile();
    return rec.key;
}

void TPerfList::fillNameLists(QStringList &firstNames, QStringList &lastNames,
                              QList<int> &keys) const
{
    // A copy is sorted so that performers appended by getOrCreate take their place by last name
    // without reordering the list itself.
    QList<PerformerRec> sorted = m_list;
    sortByLastName(sorted);
    firstNames.clear();
    lastNames.clear();
    keys.clear();
    for (const PerformerRec &p : sorted) {
        firstNames << p.firstName;
        lastNames << p.lastName;
        keys << p.key;
    }
}

void TPerfList::savePerformers()
{
    save();
}

bool TPerfList::save()
{
    // The purge counts titles: a store without the library's titles would make every entry
    // unused.
    if (!m_store || !m_store->holdsLibrary() || m_list.isEmpty())
        return true;
    // One pass over the store instead of a search per performer.
    QSet<int> used;
    TitleRec rec;
    for (int position = 1; position <= m_store->count(); ++position) {
        if (m_store->getRecordAt(position, rec) && rec.live)
            used.insert(rec.performerKey);
    }
    // Going backwards lets removeAt drop entries without skipping the next one. Performers with
    // blank names are dropped even when titles use them.
    for (int i = int(m_list.size()) - 1; i >= 0; --i) {
        const PerformerRec &p = m_list[i];
        if (!used.contains(p.key) || (p.firstName + p.lastName).trimmed().isEmpty())
            m_list.removeAt(i);
    }
    return writeFile();
}

bool TPerfList::writeFile()
{
    QByteArray bytes(m_list.size() * kRecordSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    // Record i is encoded at offset i times kRecordSize, so the buffer holds exactly one record
    // per performer.
    for (int i = 0; i < m_list.size(); ++i)
        encodePerformer(m_list[i], out + i * kRecordSize);
    return listfile::write(m_path, bytes, m_error);
}
