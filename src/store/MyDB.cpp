/*
 * Holds a title library as two files: a descriptor file of fixed-size records, and a data file of
 * archives that each record points into by offset and length. A log of long origins sits beside
 * them. open takes a lock, mends what an interrupted pack or a lost file left, reads every record
 * into memory and builds a key index sorted by key. Reads are then served from memory, and writes
 * go to disk first and to the in-memory copy and indexes after. Deleting clears only a record's
 * live byte; pack rewrites the live records and their archives into scratch files and renames them
 * over the originals. An optional feedback object receives status and progress, and an optional
 * views object is told of every load, add, change and removal.
 */
#include "store/MyDB.h"

#include "store/DurationText.h"
#include "store/KeptAside.h"
#include "store/ShortString.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

const QString kInfoScratch = QStringLiteral("InfoTemp.bak");
const QString kDataScratch = QStringLiteral("DataTemp.bak");
// Offsets and lengths are stored as 32-bit unsigned values, so the data file may hold at most
// 4,294,967,295 bytes.
constexpr qint64 kMaxDataSize = std::numeric_limits<std::uint32_t>::max();

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// True when the descriptor file holds whole records whose live archives all lie inside the
// data file: the test that scratch files left by packing are complete.
bool pairFits(const QString &descriptorPath, const QString &dataPath)
{
    const qint64 descriptorSize = StoreFile::sizeOf(descriptorPath);
    const qint64 dataSize = StoreFile::sizeOf(dataPath);
    // A descriptor size that is not a multiple of the record size means a write was cut short, so
    // the pair is refused.
    if (descriptorSize < 0 || dataSize < 0 || descriptorSize % titlelayout::kSize != 0)
        return false;
    StoreFile file;
    if (!file.open(descriptorPath, StoreFile::Mode::ReadOnly))
        return false;
    std::vector<TitleBytes> records(size_t(descriptorSize / titlelayout::kSize));
    if (!records.empty() && !file.readAt(0, records.data(), descriptorSize))
        return false;
    return std::all_of(records.begin(), records.end(), [&](const TitleBytes &r) {
        // Deleted records are ignored; only live ones must point inside the data file.
        return !titleIsLive(r) || qint64(dataOffsetOf(r)) + dataLengthOf(r) <= dataSize;
    });
}

std::string_view storedOrigin(const TitleBytes &bytes)
{
    const std::uint8_t *field = bytes.data() + titlelayout::kOrigin;
    // The field is a length byte followed by the bytes. The length is capped at the field's
    // capacity, so a damaged length byte cannot read past the field.
    return {reinterpret_cast<const char *>(field + 1),
            size_t(std::min<int>(field[0], titlelayout::kOriginCapacity))};
}

std::size_t originHash(std::string_view stored)
{
    // Entries are keyed by a hash of the stored bytes. Different origins can share a hash, which
    // is why firstWithOrigin compares the bytes again.
    return std::hash<std::string_view>{}(stored);
}

} // namespace

TMyDB::~TMyDB()
{
    release();
}

void TMyDB::setExportSupport(TitleUnpacker *unpacker, const QString &trashFolder)
{
    m_unpacker = unpacker;
    m_trashFolder = trashFolder;
}

void TMyDB::note(const QString &text)
{
    m_notes << text;
    // Notes are also gathered so that loadIntoViews can show them again after its own status
    // texts.
    if (m_feedback)
        m_feedback->showStatus(text);
}

TMyDB::OpenResult TMyDB::open(const QString &path)
{
    release();
    m_notes.clear();
    m_error.clear();
    m_startedOver = false;
    const QFileInfo info(path);
    // A path with no slash gives the root folder. For example, "lib/Songs.des" gives folder "lib/"
    // and base "Songs", while "lib/" gives base "Default".
    m_folder = path.contains(QLatin1Char('/')) ? info.path() : QString();
    if (m_folder.isEmpty())
        m_folder = QStringLiteral("/");
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_baseName = path.endsWith(QLatin1Char('/')) ? QString() : info.completeBaseName();
    if (m_baseName.isEmpty())
        m_baseName = QStringLiteral("Default");
    m_descriptorPath = m_folder + m_baseName + QStringLiteral(".des");
    m_dataPath = m_folder + m_baseName + QStringLiteral(".dat");

    // The lock is taken before any file is looked at or changed.
    switch (m_lock.acquire(m_folder + m_baseName + QStringLiteral(".lock"))) {
    case StoreLock::Result::Acquired:
        break;
    case StoreLock::Result::Busy: {
        const QString holder = StoreLock::holder(m_folder + m_baseName + QStringLiteral(".lock"));
        m_error = QStringLiteral("The library %1 is in use by %2")
                      .arg(m_descriptorPath,
                           holder.isEmpty() ? QStringLiteral("another program") : holder);
        return OpenResult::Locked;
    }
    case StoreLock::Result::Failed:
        m_error = QStringLiteral("Cannot lock the library in %1").arg(m_folder);
        return OpenResult::Failed;
    }

    // Recovery runs first so the existence test sees mended files. When the descriptor file is
    // missing, recoverFiles has left neither file, so both are created empty.
    const bool ready = recoverFiles() &&
                       (StoreFile::exists(m_descriptorPath)
                            ? m_descriptor.open(m_descriptorPath, StoreFile::Mode::ReadWrite) &&
                                  m_data.open(m_dataPath, StoreFile::Mode::ReadWrite)
                            : m_descriptor.open(m_descriptorPath, StoreFile::Mode::Create) &&
                                  m_data.open(m_dataPath, StoreFile::Mode::Create)) &&
                       readRecords();
    if (!ready) {
        // Errors set by recovery or reading take priority; otherwise the error of whichever file
        // failed to open is reported.
        if (m_error.isEmpty())
            m_error =
                !m_descriptor.errorText().isEmpty() ? m_descriptor.errorText() : m_data.errorText();
        release();
        return OpenResult::Failed;
    }
    m_open = true;
    // m_open is already set, so a failure here only adds a note, and the records still hold their
    // cut origins.
    if (!m_longOrigins.open(m_folder + m_baseName + QStringLiteral(".origins")))
        note(QStringLiteral("Long origins cannot be read: %1").arg(m_longOrigins.errorText()));
    else if (!m_longOrigins.note().isEmpty())
        note(m_longOrigins.note());
    // Titles whose archive ranges point past the data file are reported but kept; pack deals with
    // them.
    if (const auto bad = badPositions(); !bad.isEmpty())
        note(QStringLiteral("%1 titles point outside %2: %3")
                 .arg(bad.size())
                 .arg(fileName(m_dataPath), titlesAt(bad)));
    return OpenResult::Opened;
}

// Mends what an interrupted pack or a lost file left, so that the open that follows sees either
// both files or neither. Packing writes InfoTemp.bak, then DataTemp.bak, and commits by renaming
// InfoTemp.bak over the descriptor file, then DataTemp.bak over the data file; cleanups remove
// DataTemp.bak before InfoTemp.bak. So DataTemp.bak without InfoTemp.bak means the first rename
// happened, and both scratch files beside both originals mean the commit never started.
bool TMyDB::recoverFiles()
{
    const QString infoPath = m_folder + kInfoScratch;
    const QString scratchDataPath = m_folder + kDataScratch;
    const bool des = StoreFile::exists(m_descriptorPath);
    const bool dat = StoreFile::exists(m_dataPath);
    const bool info = StoreFile::exists(infoPath);
    const bool scratchData = StoreFile::exists(scratchDataPath);

    // With neither original present, a complete scratch pair becomes the library.
    if (!des && !dat && info && scratchData && pairFits(infoPath, scratchDataPath)) {
        if (!StoreFile::rename(infoPath, m_descriptorPath) ||
            !StoreFile::rename(scratchDataPath, m_dataPath) || !StoreFile::syncFolder(m_folder)) {
            m_error = QStringLiteral("Cannot take back %1 and %2").arg(kInfoScratch, kDataScratch);
            return false;
        }
        note(QStringLiteral("The library was taken back from %1 and %2 left by packing")
                 .arg(kInfoScratch, kDataScratch));
        return true;
    }
    // The descriptor is already the packed one, so only the data rename remains. pairFits checks
    // the packed descriptor against the scratch data.
    if (des && !info && scratchData && pairFits(m_descriptorPath, scratchDataPath)) {
        if (!StoreFile::rename(scratchDataPath, m_dataPath) || !StoreFile::syncFolder(m_folder)) {
            m_error = QStringLiteral("Cannot finish the packing left by %1").arg(kDataScratch);
            return false;
        }
        note(QStringLiteral("An interrupted packing of the library was completed"));
        return true;
    }
    // With both originals present, scratch files are leftovers and are removed, DataTemp.bak
    // first, the same order pack's cleanups use.
    if (des && dat) {
        if (!StoreFile::remove(scratchDataPath) || !StoreFile::remove(infoPath)) {
            m_error = QStringLiteral("Cannot remove %1 left by packing").arg(kDataScratch);
            return false;
        }
        return true;
    }
    // Scratch files that are not a usable library are kept aside before a pack reuses the names.
    if ((scratchData && !keepAside(scratchDataPath, QString())) ||
        (info && !keepAside(infoPath, QString())))
        return false;
    // Exactly one original exists. A non-empty survivor is kept aside and the library starts over
    // empty; an empty one is just removed, so neither file remains for open.
    if (des != dat) {
        const QString survivor = des ? m_descriptorPath : m_dataPath;
        const QString missing = des ? m_dataPath : m_descriptorPath;
        if (StoreFile::sizeOf(survivor) > 0) {
            m_startedOver = true;
            return keepAside(survivor, QStringLiteral("%1 was missing").arg(fileName(missing)));
        }
        return StoreFile::remove(survivor);
    }
    return true;
}

bool TMyDB::keepAside(const QString &path, const QString &why)
{
    // With an empty tag the kept name is path + "." + date-time, with "-n" added if that name is
    // taken.
    const QString aside = keptaside::freeName(path, QString());
    if (!StoreFile::rename(path, aside) || !StoreFile::syncFolder(m_folder)) {
        m_error = QStringLiteral("Cannot keep %1 aside as %2").arg(path, aside);
        return false;
    }
    const QString kept =
        QStringLiteral("%1 was kept aside as %2").arg(fileName(path), fileName(aside));
    note(why.isEmpty() ? kept : why + QStringLiteral(": ") + kept);
    return true;
}

bool TMyDB::readRecords()
{
    const qint64 size = m_descriptor.size();
    m_dataSize = m_data.size();
    if (size < 0 || m_dataSize < 0)
        return false;
    // For example, a descriptor holding 2.5 records' worth of bytes gives whole = 2 and a
    // half-record tail, which tornTail moves aside before the index is built.
    const qint64 whole = size / kRecordSize;
    const qint64 tail = size % kRecordSize;
    m_records.resize(size_t(whole));
    if (whole > 0 && !m_descriptor.readAt(0, m_records.data(), whole * kRecordSize))
        return false;
    if (tail > 0) {
        const QString kept = keptaside::tornTail(m_descriptor, whole * kRecordSize, tail, m_error);
        if (kept.isEmpty())
            return false;
        note(kept);
    }
    rebuildIndex();
    return true;
}

// Index entries hold 1-based positions. stable_sort keeps equal keys in file order, so a key with
// two live records finds the earlier one through lower_bound. The origin index is dropped and
// rebuilt lazily on the next origin search.
void TMyDB::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_records.size());
    OriginIndex().swap(m_originIndex);
    m_originsIndexed = false;
    m_hasDeleted = false;
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (titleIsLive(m_records[i])) {
            m_index.push_back({titleKeyOf(m_records[i]), int(i) + 1});
        } else {
            m_hasDeleted = true;
        }
    }
    std::stable_sort(m_index.begin(), m_index.end(),
                     [](const IndexEntry &a, const IndexEntry &b) { return a.key < b.key; });
}

void TMyDB::indexOrigins() const
{
    m_originIndex.reserve(m_index.size());
    // The flag is set before the loop because indexOrigin adds nothing while it is false.
    m_originsIndexed = true;
    for (const IndexEntry &entry : m_index)
        indexOrigin(entry.position);
}

void TMyDB::indexOrigin(int position) const
{
    // Nothing is done until the first origin search has built the index; after that each change
    // keeps it current.
    if (!m_originsIndexed)
        return;
    m_originIndex.emplace(originHash(storedOrigin(m_records[size_t(position - 1)])), position);
}

void TMyDB::unindexOrigin(int position)
{
    if (!m_originsIndexed)
        return;
    const auto [first, last] =
        m_originIndex.equal_range(originHash(storedOrigin(m_records[size_t(position - 1)])));
    // Several positions can share a hash, so only the entry with this exact position is erased.
    const auto it = std::find_if(
        first, last, [position](const auto &entry) { return entry.second == position; });
    if (it != last)
        m_originIndex.erase(it);
}

int TMyDB::firstWithOrigin(const QByteArray &stored, shortstr::Form form) const
{
    if (!m_originsIndexed)
        indexOrigins();
    const std::string_view wanted(stored.constData(), size_t(stored.size()));
    int first = 0;
    const auto [from, to] = m_originIndex.equal_range(originHash(wanted));
    // Each entry under the hash is checked and the lowest matching position is kept, so the
    // earliest record wins whatever order the entries come in.
    for (auto it = from; it != to; ++it) {
        const int position = it->second;
        const std::string_view origin = storedOrigin(m_records[size_t(position - 1)]);
        // A cut copy equal to a short origin belongs to a longer, different path.
        if (origin == wanted && (first == 0 || position < first) &&
            shortstr::formOf(origin.data(), int(origin.size())) == form && !longOriginAt(position))
            first = position;
    }
    return first;
}

void TMyDB::release()
{
    m_descriptor.close();
    m_data.close();
    m_longOrigins.close();
    m_lock.release();
    // Swapping with empty vectors frees their memory, not just their contents.
    std::vector<TitleBytes>().swap(m_records);
    std::vector<IndexEntry>().swap(m_index);
    OriginIndex().swap(m_originIndex);
    m_originsIndexed = false;
    m_dataSize = 0;
    m_open = false;
    m_hasDeleted = false;
}

bool TMyDB::rangeInsideData(const TitleBytes &bytes) const
{
    // Widened to 64 bits so that an offset near 4 GiB plus its length cannot wrap.
    return qint64(dataOffsetOf(bytes)) + dataLengthOf(bytes) <= m_dataSize;
}

QString TMyDB::titlesAt(const QList<int> &positions) const
{
    QStringList titles;
    for (int position : positions) {
        const TitleRec rec = decodeTitle(m_records[size_t(position - 1)].data());
        titles << QStringLiteral("\"%1\" (key %2)").arg(rec.title).arg(rec.titleKey);
    }
    return titles.join(QStringLiteral(", "));
}

QList<int> TMyDB::badPositions() const
{
    QList<int> bad;
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (titleIsLive(m_records[i]) && !rangeInsideData(m_records[i]))
            bad << int(i) + 1;
    }
    return bad;
}

void TMyDB::loadIntoViews()
{
    if (m_records.empty())
        return;
    if (m_feedback) {
        m_feedback->showStatus(QStringLiteral("Loading database..."));
        m_feedback->progressStart(liveCount());
    }
    if (m_views)
        m_views->loadStarted(liveCount());
    int row = 0;
    // Positions run over all records but rows count only live ones. Progress is updated and events
    // pumped every 20 positions.
    for (int position = 1; position <= count(); ++position) {
        const TitleBytes &bytes = m_records[size_t(position - 1)];
        if (titleIsLive(bytes) && m_views)
            m_views->titleLoaded(++row, bytes);
        if (position % 20 == 0 && m_feedback) {
            m_feedback->progressSet(position);
            m_feedback->pumpEvents();
        }
    }
    if (m_feedback)
        m_feedback->progressSet(liveCount());
    if (m_views)
        m_views->loadFinished();
    if (m_feedback) {
        m_feedback->showStatus(QStringLiteral("Done"));
        m_feedback->progressEnd();
        // What open mended stays in view rather than vanishing under the loading texts.
        if (!m_notes.isEmpty())
            m_feedback->showStatus(m_notes.join(QStringLiteral("; ")));
    }
}

int TMyDB::positionOfKey(int key) const
{
    const auto it = std::lower_bound(m_index.begin(), m_index.end(), key,
                                     [](const IndexEntry &e, int k) { return e.key < k; });
    // Returns 0 when the key is absent. No record has position 0, so getRecordAt rejects it.
    return it != m_index.end() && it->key == key ? it->position : 0;
}

bool TMyDB::getRecordAt(int position, TitleRec &rec) const
{
    if (position < 1 || position > count())
        return false;
    rec = decodeTitle(m_records[size_t(position - 1)].data());
    return true;
}

bool TMyDB::getRecord(int key, TitleRec &rec) const
{
    return getRecordAt(positionOfKey(key), rec);
}

bool TMyDB::writeRecordBytes(int position, const TitleBytes &bytes)
{
    // Writes exactly one record at its 1-based slot, overwriting it in place.
    return m_descriptor.writeAt(qint64(position - 1) * kRecordSize, bytes.data(), kRecordSize);
}

bool TMyDB::putRecordAt(const TitleRec &rec, int position)
{
    if (!m_open || position < 1 || position > count())
        return false;
    const TitleBytes &stored = m_records[size_t(position - 1)];
    // A deleted record stays deleted: reviving it behind the index's back would give its key
    // two live records.
    if (!titleIsLive(stored))
        return false;
    TitleBytes bytes = encodeTitle(rec);
    // The leading bytes up to the category key are taken from the stored record, not from rec.
    std::memcpy(bytes.data(), stored.data(), titlelayout::kCategoryKey);
    bytes[titlelayout::kLive] = 1;
    if (titleKeyOf(bytes) != titleKeyOf(stored))
        return false; // the index is keyed by it; a record changes its fields, not its identity
    // A record read back carries the cut origin: handing that back keeps the full one.
    const bool originKept =
        std::equal(bytes.begin() + titlelayout::kOrigin, bytes.begin() + titlelayout::kDateObtained,
                   stored.begin() + titlelayout::kOrigin);
    if (!originKept) {
        // A long origin is logged before the record changes; a short one removes any entry the key
        // had.
        const bool ok = TLongOrigins::isLong(rec.origin) ? putLongOrigin(rec.titleKey, rec.origin)
                                                         : m_longOrigins.remove(rec.titleKey);
        if (!ok)
            return false;
    }
    // The disk write comes before memory, so a failed write leaves the cached record and the
    // origin index unchanged.
    if (!writeRecordBytes(position, bytes))
        return false;
    // The old entry is unindexed before the bytes are replaced, since its hash comes from the old
    // record.
    unindexOrigin(position);
    m_records[size_t(position - 1)] = bytes;
    indexOrigin(position);
    if (m_views)
        m_views->titleStored(decodeTitle(bytes.data()));
    return true;
}

bool TMyDB::updateRecord(const TitleRec &rec)
{
    const int position = positionOfKey(rec.titleKey);
    if (position == 0)
        return false;
    // The record is decoded before the change so views can be told both the old and the new state.
    const TitleRec before = decodeTitle(m_records[size_t(position - 1)].data());
    if (!putRecordAt(rec, position))
        return false;
    if (m_views)
        m_views->titleUpdated(before, decodeTitle(m_records[size_t(position - 1)].data()));
    return true;
}

bool TMyDB::append(TitleRec &rec, const QString &file, AppendMode mode)
{
    if (!m_open)
        return false;
    StoreFile source;
    if (!source.open(file, StoreFile::Mode::ReadOnly)) {
        m_error = source.errorText();
        return false;
    }
    const qint64 length = source.size();
    const qint64 dataEnd = m_dataSize;
    const qint64 descriptorEnd = qint64(m_records.size()) * kRecordSize;
    // For example, with 4,294,000,000 bytes stored, a 1,000,000-byte file gives 4,295,000,000 >
    // 4,294,967,295 and is refused.
    if (length < 0 || dataEnd + length > kMaxDataSize) {
        m_error = QStringLiteral("%1 cannot grow past 4 GiB").arg(m_dataPath);
        return false;
    }
    // Data first, record second: a crash in between leaves only unreferenced bytes at the end
    // of the data file, which the next pack drops.
    if (m_data.copyFrom(source, 0, dataEnd, length) != length) {
        m_error = m_data.errorText().isEmpty() ? source.errorText() : m_data.errorText();
        m_data.truncate(dataEnd);
        return false;
    }
    // The full origin goes first: an entry whose record never arrives is not believed.
    if (TLongOrigins::isLong(rec.origin) && !putLongOrigin(rec.titleKey, rec.origin)) {
        m_data.truncate(dataEnd);
        return false;
    }
    TitleRec stored = rec;
    stored.live = true;
    // The slot is the new 1-based position. With three records on disk, descriptorEnd is 3
    // records' worth of bytes and slot is 4.
    stored.slot = int(descriptorEnd / kRecordSize) + 1;
    stored.dataOffset = std::uint32_t(dataEnd);
    stored.dataLength = std::uint32_t(length);
    const TitleBytes bytes = encodeTitle(stored);
    if (!m_descriptor.writeAt(descriptorEnd, bytes.data(), kRecordSize)) {
        m_error = m_descriptor.errorText();
        // Each earlier step is undone: the partial record, the copied data, and the long origin
        // just logged.
        m_descriptor.truncate(descriptorEnd);
        m_data.truncate(dataEnd);
        if (TLongOrigins::isLong(rec.origin))
            m_longOrigins.remove(rec.titleKey);
        return false;
    }
    m_dataSize = dataEnd + length;
    m_records.push_back(bytes);
    indexOrigin(int(m_records.size()));
    const IndexEntry entry{stored.titleKey, int(m_records.size())};
    // upper_bound places the entry after existing entries with the same key, keeping them in file
    // order.
    m_index.insert(
        std::upper_bound(m_index.begin(), m_index.end(), entry,
                         [](const IndexEntry &a, const IndexEntry &b) { return a.key < b.key; }),
        entry);
    // rec is handed back with its slot, live flag and data range filled in.
    rec = decodeTitle(bytes.data());
    if (m_views)
        m_views->titleAdded(rec, mode);
    return true;
}

bool TMyDB::deleteAt(int position, ViewUpdate update)
{
    if (!m_open || position < 1 || position > count())
        return false;
    TitleBytes &bytes = m_records[size_t(position - 1)];
    // Deleting an already deleted record counts as success and changes nothing.
    if (!titleIsLive(bytes))
        return true;
    const std::uint8_t deleted = 0;
    // Only the live byte is rewritten; the record and its archive stay on disk until the next
    // pack.
    if (!m_descriptor.writeAt(qint64(position - 1) * kRecordSize + titlelayout::kLive, &deleted,
                              1)) {
        m_error = m_descriptor.errorText();
        return false;
    }
    bytes[titlelayout::kLive] = 0;
    m_hasDeleted = true;
    unindexOrigin(position);
    const int key = titleKeyOf(bytes);
    // A key may be given again once its title is gone; its long origin must not carry over.
    // Failing here loses nothing: an entry only speaks for a live record.
    m_longOrigins.remove(key);
    auto it = std::lower_bound(m_index.begin(), m_index.end(), key,
                               [](const IndexEntry &e, int k) { return e.key < k; });
    // Several entries may share the key, so the loop walks to the one at this position.
    while (it != m_index.end() && it->key == key && it->position != position)
        ++it;
    if (it != m_index.end() && it->position == position)
        m_index.erase(it);
    if (m_views && update != ViewUpdate::None)
        m_views->titleRemoved(decodeTitle(bytes.data()), update);
    return true;
}

int TMyDB::deleteKeys(const QStringList &keyTexts)
{
    int deleted = 0;
    for (const QString &text : keyTexts) {
        bool ok = false;
        // Texts that do not parse are skipped, and unknown keys give position 0, which deleteAt
        // rejects. Views are not told of these deletions.
        const int key = text.trimmed().toInt(&ok);
        if (ok && deleteAt(positionOfKey(key), ViewUpdate::None))
            ++deleted;
    }
    return deleted;
}

int TMyDB::deleteCategoryTitles(int categoryKey, QStringList &removedKeys)
{
    removedKeys.clear();
    // Only records deleted here are counted and listed.
    for (int position = 1; position <= count(); ++position) {
        const TitleBytes &bytes = m_records[size_t(position - 1)];
        if (titleIsLive(bytes) && categoryKeyOf(bytes) == categoryKey &&
            deleteAt(position, ViewUpdate::Summary))
            removedKeys << QString::number(titleKeyOf(bytes));
    }
    return int(removedKeys.size());
}

bool TMyDB::setDuration(int seconds, int key)
{
    const int position = positionOfKey(key);
    TitleRec rec;
    if (!getRecordAt(position, rec))
        return false;
    rec.duration = seconds;
    rec.durationText = durationText(seconds);
    if (!putRecordAt(rec, position))
        return false;
    if (m_views)
        m_views->durationChanged(decodeTitle(m_records[size_t(position - 1)].data()));
    return true;
}

int TMyDB::highestKey() const
{
    // The index is sorted by key, so the last entry holds the highest one. Negative keys give 0.
    return m_index.empty() ? 0 : std::max(0, m_index.back().key);
}

QSet<int> TMyDB::deletedKeys() const
{
    QSet<int> keys;
    // m_hasDeleted is cleared by rebuildIndex, so after a pack this returns at once.
    if (!m_hasDeleted)
        return keys;
    for (const TitleBytes &b : m_records) {
        // Keys of deleted records that a live record still uses are left out.
        if (!titleIsLive(b) && positionOfKey(titleKeyOf(b)) == 0)
            keys.insert(titleKeyOf(b));
    }
    return keys;
}

bool TMyDB::hasCategory(int categoryKey) const
{
    return std::any_of(m_records.begin(), m_records.end(), [&](const TitleBytes &b) {
        return titleIsLive(b) && categoryKeyOf(b) == categoryKey;
    });
}

bool TMyDB::hasPerformer(int performerKey) const
{
    return std::any_of(m_records.begin(), m_records.end(), [&](const TitleBytes &b) {
        return titleIsLive(b) && performerKeyOf(b) == performerKey;
    });
}

bool TMyDB::putLongOrigin(int key, const QString &origin)
{
    if (m_longOrigins.put(key, origin))
        return true;
    m_error = m_longOrigins.errorText();
    return false;
}

std::optional<QString> TMyDB::longOriginAt(int position) const
{
    if (position < 1 || position > count())
        return std::nullopt;
    const TitleBytes &b = m_records[size_t(position - 1)];
    if (!titleIsLive(b))
        return std::nullopt;
    std::optional<QString> full = m_longOrigins.originOf(titleKeyOf(b));
    if (!full)
        return std::nullopt;
    // Believed only when the record holds its cut copy.
    std::uint8_t field[1 + titlelayout::kOriginCapacity] = {};
    shortstr::put(field, titlelayout::kOriginCapacity, *full);
    if (!std::equal(field, field + field[0] + 1, b.data() + titlelayout::kOrigin))
        return std::nullopt;
    return full;
}

QString TMyDB::fullOrigin(int key) const
{
    const int position = positionOfKey(key);
    if (const auto full = longOriginAt(position))
        return *full;
    TitleRec rec;
    return getRecordAt(position, rec) && rec.live ? rec.origin : QString();
}

bool TMyDB::findByOrigin(const QString &origin, int &key) const
{
    key = -1;
    if (TLongOrigins::isLong(origin)) {
        // The log may list several keys for one origin; the first whose record confirms its cut
        // copy is taken.
        for (const int candidate : m_longOrigins.keysOf(origin)) {
            if (longOriginAt(positionOfKey(candidate))) {
                key = candidate;
                return true;
            }
        }
        return false;
    }
    // A stored origin reads as `origin` either as its UTF-8 bytes or, in fields written by older
    // Windows versions, as its Windows-1252 bytes; the first live record of either wins.
    int position = firstWithOrigin(origin.toUtf8(), shortstr::Form::Utf8);
    if (const auto legacy = shortstr::toWindows1252(origin)) {
        // A Windows-1252 match replaces the UTF-8 one only when it sits at an earlier position.
        const int other = firstWithOrigin(*legacy, shortstr::Form::Windows1252);
        if (other != 0 && (position == 0 || other < position))
            position = other;
    }
    if (position == 0)
        return false;
    key = titleKeyOf(m_records[size_t(position - 1)]);
    return true;
}

bool TMyDB::extractData(int key, TitleRec &rec, const QString &file)
{
    const int position = positionOfKey(key);
    if (!getRecordAt(position, rec) || !rec.live)
        return false;
    StoreFile out;
    if (!out.open(file, StoreFile::Mode::Create))
        return false;
    // An archive range reaching past the data file is refused rather than copied short.
    if (!rangeInsideData(m_records[size_t(position - 1)]))
        return false;
    const qint64 length = rec.dataLength;
    return out.copyFrom(m_data, rec.dataOffset, 0, length) == length;
}

bool TMyDB::exportTitle(int key, const QString &file, ExportForm form)
{
    if (!m_unpacker || m_trashFolder.isEmpty())
        return false;
    // Any earlier export is removed first; the archive is copied into the trash folder, unzipped
    // there, and the unzipped file renamed to `file`.
    StoreFile::remove(file);
    const QString packed = m_trashFolder + QStringLiteral("ForExport.zip");
    TitleRec rec;
    bool ok = extractData(key, rec, packed);
    QString extracted;
    ok = ok && m_unpacker->unzipTitleFile(packed, m_trashFolder, extracted) &&
         StoreFile::rename(extracted, file);
    if (ok && form == ExportForm::AlsoZipped) {
        const QString midi = file + QStringLiteral(".mid");
        const QString zipped = file + QStringLiteral(".zip");
        // The plain export becomes file + ".mid" and is zipped to file + ".zip", so on success
        // `file` itself no longer exists. On failure the export and the zip are removed.
        ok = StoreFile::remove(midi) && StoreFile::rename(file, midi) &&
             m_unpacker->zipTitleFile(midi, zipped);
        if (!ok) {
            StoreFile::remove(file);
            StoreFile::remove(zipped);
        }
    }
    // The packed copy in the trash folder is removed whatever the outcome.
    StoreFile::remove(packed);
    return ok;
}

void TMyDB::packFailed(const QString &message)
{
    if (!m_feedback)
        return;
    if (!message.isEmpty())
        m_feedback->showMessage(MessageType::Error, message);
    m_feedback->progressSet(0);
    m_feedback->showStatus(QStringLiteral("Error packing!"));
}

// Writes the live records and their archives, in record order, to the two scratch files and
// flushes both to disk. `packed` receives the new records.
bool TMyDB::packInto(const QString &infoPath, const QString &dataPath,
                     std::vector<TitleBytes> &packed)
{
    StoreFile info;
    StoreFile data;
    if (!info.open(infoPath, StoreFile::Mode::Create) ||
        !data.open(dataPath, StoreFile::Mode::Create)) {
        m_error = info.isOpen() ? data.errorText() : info.errorText();
        return false;
    }
    packed.clear();
    packed.reserve(m_index.size());
    // Archives that lie end to end in the data file are copied as one run.
    qint64 newOffset = 0;
    qint64 runSource = 0;
    qint64 runLength = 0;
    qint64 writtenBack = 0;
    // Copies the pending run to its new place. Its start in the new file is newOffset - runLength,
    // because newOffset has already moved past it.
    const auto flushRun = [&] {
        const bool ok =
            data.copyFrom(m_data, runSource, newOffset - runLength, runLength) == runLength;
        runLength = 0;
        // Disk writes overlap the copying instead of all waiting for the final sync.
        constexpr qint64 kWritebackStep = qint64(32) << 20;
        // Writeback is started for each 32 MiB copied since the last start.
        if (newOffset - writtenBack >= kWritebackStep) {
            data.startWriteback(writtenBack, newOffset - writtenBack);
            writtenBack = newOffset;
        }
        if (!ok)
            m_error = data.errorText();
        return ok;
    };
    for (size_t i = 0; i < m_records.size(); ++i) {
        const TitleBytes &bytes = m_records[i];
        if (titleIsLive(bytes)) {
            // An archive reaching past the end of the data file keeps what there is of it;
            // its record stays, so the title is not lost from the library.
            const qint64 offset = std::min<qint64>(dataOffsetOf(bytes), m_dataSize);
            const qint64 length =
                std::clamp<qint64>(m_dataSize - offset, 0, qint64(dataLengthOf(bytes)));
            if (newOffset + length > kMaxDataSize) {
                // Only records sharing archives can get here; their offsets would wrap.
                m_error = QStringLiteral("The packed %1 would pass 4 GiB").arg(m_dataPath);
                return false;
            }
            // A jump in source offsets ends the current run. Archives at 0..99 and 100..149 form
            // one run of 150 bytes, while one starting at 200 starts a new run.
            if (runLength > 0 && runSource + runLength != offset && !flushRun())
                return false;
            if (runLength == 0)
                runSource = offset;
            runLength += length;
            TitleBytes moved = bytes;
            setDataRange(moved, std::uint32_t(newOffset), std::uint32_t(length));
            packed.push_back(moved);
            newOffset += length;
        }
        if (m_feedback) {
            m_feedback->progressSet(int(i) + 1);
            if (i % 50 == 0)
                m_feedback->pumpEvents();
        }
    }
    if (runLength > 0 && !flushRun())
        return false;
    const qint64 infoSize = qint64(packed.size()) * kRecordSize;
    // The records are written once all data is copied, and both files are synced before the commit
    // renames them.
    if ((infoSize > 0 && !info.writeAt(0, packed.data(), infoSize)) || !info.sync() ||
        !data.sync()) {
        m_error = !info.errorText().isEmpty() ? info.errorText() : data.errorText();
        return false;
    }
    return true;
}

TMyDB::PackResult TMyDB::pack()
{
    if (!m_open || !m_hasDeleted)
        return PackResult::NothingToDo;
    const QString drive = QStorageInfo(m_folder).rootPath();
    // Three times the current size of both files is required; 100 MiB of data and 1 MiB of records
    // asks for 303 MiB free.
    const qint64 needed = 3 * (m_dataSize + qint64(m_records.size()) * kRecordSize);
    if (StoreFile::freeSpace(m_folder) < needed) {
        if (m_feedback)
            m_feedback->showMessage(MessageType::Warning,
                                    QStringLiteral("Insufficient free space on ") + drive +
                                        QStringLiteral(" to pack database!"));
        return PackResult::NoSpace;
    }
    const QString infoPath = m_folder + kInfoScratch;
    const QString scratchDataPath = m_folder + kDataScratch;
    if (m_feedback) {
        m_feedback->showStatus(QStringLiteral("Packing database..."));
        m_feedback->progressStart(count());
    }
    // Records whose archives reach past the end of the data file cannot be carried over
    // intact: the descriptor file with their original ranges is kept first.
    QString damaged;
    if (const QList<int> bad = badPositions(); !bad.isEmpty()) {
        // The copy keeps the original archive ranges, which packInto rewrites to the shortened
        // ones.
        const QString copy = keptaside::copy(m_descriptorPath, m_error);
        if (copy.isEmpty()) {
            packFailed(m_error);
            return PackResult::Failed;
        }
        damaged = QStringLiteral("Damaged titles, their data cut short in %1: %2; %3 was kept "
                                 "aside as %4")
                      .arg(fileName(m_dataPath), titlesAt(bad), fileName(m_descriptorPath),
                           fileName(copy));
        note(damaged);
    }
    std::vector<TitleBytes> packed;
    if (!packInto(infoPath, scratchDataPath, packed)) {
        StoreFile::remove(scratchDataPath);
        StoreFile::remove(infoPath);
        packFailed(QString());
        return PackResult::Failed;
    }
    // The commit: each rename replaces one original atomically; open() completes the second
    // rename if the program stops between the two.
    // A failed folder sync only weakens durability against power loss; the renames decide.
    if (!StoreFile::rename(infoPath, m_descriptorPath)) {
        // Nothing is committed yet, so both scratch files are removed and the library is closed.
        StoreFile::remove(scratchDataPath);
        StoreFile::remove(infoPath);
        packFailed(QStringLiteral("could not rename infotempfile"));
        release();
        return PackResult::Failed;
    }
    StoreFile::syncFolder(m_folder);
    // If this rename fails, the descriptor is already the packed one; the next open finds
    // DataTemp.bak without InfoTemp.bak and finishes the pack.
    if (!StoreFile::rename(scratchDataPath, m_dataPath)) {
        packFailed(QStringLiteral("could not rename datatempfile"));
        release();
        return PackResult::Failed;
    }
    StoreFile::syncFolder(m_folder);
    // The store goes on over the packed files.
    m_records = std::move(packed);
    // The files are opened again by path so the handles refer to the packed files that now bear
    // the original names.
    if (!m_descriptor.open(m_descriptorPath, StoreFile::Mode::ReadWrite) ||
        !m_data.open(m_dataPath, StoreFile::Mode::ReadWrite)) {
        m_error = m_descriptor.isOpen() ? m_data.errorText() : m_descriptor.errorText();
        release();
        return PackResult::Failed;
    }
    m_dataSize = m_data.size();
    // The packed records are all live, so rebuildIndex clears m_hasDeleted and the next pack has
    // nothing to do until something is deleted again.
    rebuildIndex();
    // Keys survive packing; the long origins of the titles that went are dropped with them.
    // Failing leaves the old file, whose stale entries are never believed.
    if (!m_longOrigins.compact([this](int key) { return positionOfKey(key) != 0; }))
        note(QStringLiteral("Long origins were not compacted: %1").arg(m_longOrigins.errorText()));
    if (m_feedback) {
        m_feedback->progressEnd();
        m_feedback->showStatus(damaged.isEmpty() ? QStringLiteral("Done") : damaged);
    }
    return PackResult::Packed;
}
