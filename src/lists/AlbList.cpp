/*
 * Keeps the albums of one list, each with its record, a reorderable grid of member titles and a
 * totals caption, and mirrors them on the pages object when one is set. load reads the album file,
 * then places each member into its album's grid by album key; members of unknown albums are kept
 * as raw bytes and written back unchanged. Each grid edit ends with refreshAlbumTotals, which
 * copies the grid's counts into the record and the page. save orders the albums by name and writes
 * the member file before the album file.
 */
#include "lists/AlbList.h"

#include "lists/AsciiCase.h"
#include "lists/CatList.h"
#include "lists/ListFile.h"
#include "lists/Totals.h"
#include "store/DbFeedback.h"
#include "store/MyDB.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

const QStringList kMemberColumns = {QStringLiteral("Artist"), QStringLiteral("Title"),
                                    QStringLiteral("Duration")};

// The name is trimmed and cut to kNameLength characters before listfile::fitted applies the
// record's name capacity; rename and getOrCreate both use it, so names compare in their stored
// form.
QString fittedName(const QString &name)
{
    return listfile::fitted(name.trimmed().left(TAlbList::kNameLength), albumlayout::kNameCapacity);
}

} // namespace

TAlbList::TAlbList(const QString &programFolder)
    : m_albumPath(programFolder + QStringLiteral("Albums_A.des")),
      m_memberPath(programFolder + QStringLiteral("Albums_AT.des"))
{
}

TAlbList::~TAlbList() = default;

// Albums are held through unique_ptr, so the grid pointer handed to the page stays valid when
// m_list grows.
TAlbList::Album &TAlbList::makeAlbum(const AlbumRec &rec)
{
    auto album = std::make_unique<Album>();
    album->rec = rec;
    album->grid = std::make_unique<TMyStringGrid>();
    album->grid->SetColumns(kMemberColumns);
    album->grid->SetColumnCentred(2, true);
    album->grid->setReorderable(true);
    album->caption = totals::kNewAlbumCaption;
    if (m_pages)
        m_pages->addAlbumPage(
            rec.key, QStringLiteral(" ") + rec.name.trimmed() + QString(9, QLatin1Char(' ')),
            rec.name, album->caption, album->grid.get());
    m_list.push_back(std::move(album));
    return *m_list.back();
}

bool TAlbList::load(const QString &listName)
{
    // The folder is the current album path up to its last slash. Example: "/data/Albums_A.des" and
    // list "Jazz" give "/data/Jazz_A.des" and "/data/Jazz_AT.des".
    const QString folder = m_albumPath.left(m_albumPath.lastIndexOf(QLatin1Char('/')) + 1);
    m_albumPath = folder + listName + QStringLiteral("_A.des");
    m_memberPath = folder + listName + QStringLiteral("_AT.des");
    deleteAll();
    m_notes.clear();
    m_unknownMembers.clear();
    m_highestUnknownAlbum = 0;
    // Without an album file every member belongs to no album, and is kept as such.
    QByteArray bytes;
    // A read failure returns false with the previous albums already gone.
    if (!listfile::read(m_albumPath, kRecordSize, bytes, m_error, m_notes))
        return false;
    // Maps an album key to its position in m_list, which holds because nothing reorders the list
    // during load.
    QHash<int, int> indexOf;
    int dropped = 0;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    for (qsizetype at = 0; at < bytes.size(); at += kRecordSize) {
        AlbumRec rec = decodeAlbum(data + at);
        // A damaged list must not give two albums one key: the first one keeps it.
        if (rec.key < 1 || indexOf.contains(rec.key)) {
            ++dropped;
            continue;
        }
        // Stored totals are ignored; they are recomputed from the filled grids at the end.
        rec.titleCount = 0;
        rec.totalSeconds = 0;
        indexOf.insert(rec.key, count());
        makeAlbum(rec);
    }
    if (dropped > 0 && !listfile::keepCopyAside(m_albumPath, dropped,
                                                QStringLiteral("a duplicate or non-positive key"),
                                                m_error, m_notes))
        return false;
    QByteArray members;
    if (!listfile::read(m_memberPath, kMemberSize, members, m_error, m_notes))
        return false;
    const auto *memberData = reinterpret_cast<const std::uint8_t *>(members.constData());
    // Every grid is opened with BeginUpdate before members arrive and closed with EndUpdate in the
    // final loop.
    for (const auto &album : m_list)
        album->grid->BeginUpdate();
    // A member whose title the library holds only as deleted was left by a run that ended
    // between deleting the title and writing the albums; it goes, as the deletion meant.
    const QSet<int> deleted = m_store ? m_store->deletedKeys() : QSet<int>();
    int unknown = 0;
    for (qsizetype at = 0; at < members.size(); at += kMemberSize) {
        const TitleRec rec = decodeTitle(memberData + at);
        if (deleted.contains(rec.titleKey))
            continue;
        if (const auto it = indexOf.constFind(rec.albumKey); it != indexOf.cend()) {
            m_list[size_t(*it)]->grid->AddAlbumEntry(rec);
        } else {
            ++unknown;
            m_unknownMembers.append(members.constData() + at, kMemberSize);
            // The highest key of these kept members feeds highestKey.
            m_highestUnknownAlbum = std::max(m_highestUnknownAlbum, rec.albumKey);
        }
    }
    if (unknown > 0)
        m_notes << QStringLiteral("%1 members in %2 belong to no album of %3; they are kept")
                       .arg(unknown)
                       .arg(QFileInfo(m_memberPath).fileName(), QFileInfo(m_albumPath).fileName());
    for (int i = 0; i < count(); ++i) {
        TMyStringGrid &grid = *m_list[size_t(i)]->grid;
        grid.AutoSizeColumns();
        grid.EndUpdate();
        refreshAlbumTotals(i);
    }
    return true;
}

bool TAlbList::save()
{
    // Equal names under asciicase::less keep their order; album indexes taken before save no
    // longer hold afterwards.
    std::stable_sort(m_list.begin(), m_list.end(), [](const auto &a, const auto &b) {
        return asciicase::less(a->rec.name, b->rec.name);
    });
    return writeFiles();
}

bool TAlbList::writeFiles()
{
    QByteArray albums(qsizetype(m_list.size()) * kRecordSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<std::uint8_t *>(albums.data());
    for (size_t i = 0; i < m_list.size(); ++i)
        encodeAlbum(m_list[i]->rec, out + i * kRecordSize);

    QByteArray members;
    for (const auto &album : m_list) {
        // The feedback object handles pending events between albums while a long list is written.
        if (m_feedback)
            m_feedback->pumpEvents();
        const TMyStringGrid &grid = *album->grid;
        for (int row = 1; row < grid.RowCount(); ++row) {
            if (!grid.rowRec(row))
                continue;
            // Only the album key and the title's fields travel; the store's bookkeeping
            // (live flag, slot, data range) means nothing in a copy and is written as zeros.
            TitleRec rec = grid.GetSummary(row);
            rec.live = false;
            rec.slot = 0;
            rec.dataOffset = 0;
            rec.dataLength = 0;
            // The key comes from the owning album, whatever the row held.
            rec.albumKey = album->rec.key;
            const qsizetype at = members.size();
            members.resize(at + kMemberSize);
            encodeTitle(rec, reinterpret_cast<std::uint8_t *>(members.data()) + at);
        }
    }
    // Members of unknown albums follow the known ones, byte for byte as read.
    members += m_unknownMembers;
    // Members first: an album file without its member file would lose every member, a member
    // file whose albums are missing loses nothing that the old album file did not name.
    return listfile::write(m_memberPath, members, m_error) &&
           listfile::write(m_albumPath, albums, m_error);
}

TMyStringGrid *TAlbList::gridOfKey(int key)
{
    const int index = indexOfKey(key);
    return index < 0 ? nullptr : m_list[size_t(index)]->grid.get();
}

int TAlbList::keyOfName(const QString &name) const
{
    // Returns the first match; 0 means none, since load drops keys below 1 and new keys start
    // above the highest.
    for (const auto &a : m_list) {
        if (asciicase::equal(a->rec.name, name))
            return a->rec.key;
    }
    return 0;
}

int TAlbList::getOrCreate(const QString &name)
{
    // The raw name is tried before its fitted form, so an over-long name finds the album once made
    // from it. A new album is saved at once, which also re-sorts m_list.
    if (const int key = keyOfName(name))
        return key;
    const QString stored = fittedName(name);
    if (const int key = keyOfName(stored))
        return key;
    AlbumRec rec;
    // Example: albums 3 and 7 with kept members of album 9 give the new key 10.
    rec.key = highestKey() + 1;
    rec.name = stored;
    makeAlbum(rec);
    save();
    return rec.key;
}

int TAlbList::indexOfKey(int key) const
{
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i]->rec.key == key)
            return int(i);
    }
    return -1;
}

int TAlbList::highestKey() const
{
    // A new album must not take the key of kept members: they would join it at the next start.
    int highest = m_highestUnknownAlbum;
    for (const auto &a : m_list)
        highest = std::max(highest, a->rec.key);
    return highest;
}

int TAlbList::activeAlbum() const
{
    if (!m_pages)
        return -1;
    const int shown = m_pages->shownAlbumKey();
    // A shown album wins over the one selected in the list; a key of 0 finds no album and gives
    // -1.
    return indexOfKey(shown ? shown : m_pages->selectedListAlbumKey());
}

QString TAlbList::activeAlbumName() const
{
    const int index = activeAlbum();
    return index < 0 ? QString()
                     : m_list[size_t(index)]->rec.name.trimmed().left(kActiveNameLength);
}

void TAlbList::rename(int key, const QString &newName)
{
    const QString name = fittedName(newName);
    const int index = indexOfKey(key);
    // The comparison is exact, so a change of case alone still renames.
    if (index < 0 || name.isEmpty() || m_list[size_t(index)]->rec.name == name)
        return;
    // Another album with the same name under asciicase::equal takes this one's rows and this one
    // is deleted; if several match, the last in the list is the target.
    int target = 0;
    for (const auto &a : m_list) {
        if (a->rec.key != key && asciicase::equal(a->rec.name, name))
            target = a->rec.key;
    }
    if (target) {
        TMyStringGrid &grid = *gridOfKey(target);
        grid.BeginUpdate();
        grid.AppendRowsFrom(*m_list[size_t(index)]->grid, target);
        grid.AutoSizeColumns();
        grid.EndUpdate();
        // Totals are refreshed before deleteAlbum, which shifts the indexes of later albums.
        refreshAlbumTotals(indexOfKey(target));
        deleteAlbum(key);
        return;
    }
    Album &album = *m_list[size_t(index)];
    album.rec.name = name;
    if (m_pages)
        m_pages->renameAlbumPage(key, QStringLiteral("  ") + name + QString(7, QLatin1Char(' ')),
                                 name);
}

void TAlbList::renameActive(const QString &newName)
{
    if (const int index = activeAlbum(); index >= 0)
        rename(m_list[size_t(index)]->rec.key, newName);
}

void TAlbList::deleteAlbum(int key)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return;
    if (m_pages)
        m_pages->removeAlbumPage(key);
    // The page goes before the album and its grid are destroyed here.
    m_list.erase(m_list.begin() + index);
}

void TAlbList::deleteActive()
{
    if (const int index = activeAlbum(); index >= 0)
        deleteAlbum(m_list[size_t(index)]->rec.key);
}

void TAlbList::deleteAll()
{
    while (!m_list.empty())
        deleteAlbum(m_list.back()->rec.key);
}

bool TAlbList::addTitles(AlbumDropTarget target, int x, int y, const QStringList &keyTexts)
{
    if (keyTexts.isEmpty())
        return false;
    int key = 0;
    // Without pages the key stays 0, so the lookup below fails and gridRowAtPoint is never reached
    // without pages.
    if (m_pages)
        key = target == AlbumDropTarget::AlbumList ? m_pages->albumKeyAtListPoint(x, y)
                                                   : m_pages->shownAlbumKey();
    const int index = indexOfKey(key);
    if (index < 0) {
        if (m_feedback)
            m_feedback->showMessage(MessageType::Information,
                                    QStringLiteral("Targetted album not found"));
        return false;
    }
    std::vector<TitleRec> copies;
    for (const QString &text : keyTexts) {
        bool ok = false;
        const int titleKey = text.trimmed().toInt(&ok);
        TitleRec rec;
        // Texts that are not numbers, unknown keys and records not live are skipped without
        // notice; a drop with none left still returns true.
        if (ok && m_store && m_store->getRecord(titleKey, rec) && rec.live) {
            rec.albumKey = key;
            copies.push_back(rec);
        }
    }
    TMyStringGrid &grid = *m_list[size_t(index)]->grid;
    int row = grid.RowCount();
    // A drop on the grid inserts at the row under the point, or at row 1 when that is below 1; any
    // other drop appends at the end.
    if (target == AlbumDropTarget::AlbumGrid) {
        row = m_pages->gridRowAtPoint(x, y);
        if (row < 1)
            row = 1;
    }
    grid.InsertEntries(copies, row, MarkRows::No);
    refreshAlbumTotals(index);
    return true;
}

void TAlbList::removeRowsFromActive(const QList<int> &rows)
{
    const int index = activeAlbum();
    if (index < 0 || rows.isEmpty())
        return;
    TMyStringGrid &grid = *m_list[size_t(index)]->grid;
    // The grid is rebuilt: summaries of the kept rows are collected, the grid emptied and refilled
    // from row 1.
    const QSet<int> gone(rows.begin(), rows.end());
    // Rows are removed by number, not by key: the album may hold the same title elsewhere.
    std::vector<TitleRec> kept;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.rowRec(row) && !gone.contains(row))
            kept.push_back(grid.GetSummary(row));
    }
    grid.BeginUpdate();
    TCatList::emptyGrid(grid);
    grid.InsertEntries(kept, 1, MarkRows::No);
    grid.EndUpdate();
    refreshAlbumTotals(index);
}

void TAlbList::removeTitlesEverywhere(const QStringList &keyTexts)
{
    if (keyTexts.isEmpty())
        return;
    QStringList keys;
    // Keys are normalised to decimal text: " 12 " becomes "12", and text that is no number becomes
    // "0".
    for (const QString &text : keyTexts)
        keys << QString::number(text.trimmed().toInt());
    for (int i = 0; i < count(); ++i) {
        if (m_list[size_t(i)]->grid->DeleteRowsByKeys(keys) > 0)
            refreshAlbumTotals(i);
    }
}

void TAlbList::updateCopies(const TitleRec &rec)
{
    for (int i = 0; i < count(); ++i) {
        // Each album gets a copy carrying its own key, and only albums where UpdateTitle reports
        // rows get new totals.
        TitleRec copy = rec;
        copy.albumKey = m_list[size_t(i)]->rec.key;
        if (m_list[size_t(i)]->grid->UpdateTitle(copy) > 0)
            refreshAlbumTotals(i);
    }
}

void TAlbList::refreshAlbumTotals(int index)
{
    if (index < 0 || index >= count())
        return;
    Album &a = *m_list[size_t(index)];
    const int titles = a.grid->TitleCount();
    const qint64 seconds = a.grid->TotalSeconds();
    a.rec.titleCount = titles;
    // Only the record is clamped to the int32 range; the caption and page get the full seconds.
    a.rec.totalSeconds =
        std::int32_t(std::min<qint64>(seconds, std::numeric_limits<std::int32_t>::max()));
    a.caption = totals::caption(titles, seconds);
    if (m_pages)
        m_pages->setAlbumTotals(a.rec.key, a.caption, QString::number(titles),
                                totals::timeText(seconds));
}
