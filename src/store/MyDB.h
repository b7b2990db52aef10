#pragma once

#include "store/DbFeedback.h"
#include "store/LongOrigins.h"
#include "store/Records.h"
#include "store/ShortString.h"
#include "store/StoreFile.h"
#include "store/TitleUnpacker.h"
#include "store/TitleViews.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

enum class ExportForm { Plain, AlsoZipped };

// The title store: a descriptor file of 324-byte title records and a data file holding every
// title's packed archive end to end. All records stay in memory from open to release, with a
// key index over the live ones; every change is written through to the files at once. Deleted
// records are only marked until pack().
//
// While open, the store holds an exclusive lock beside its files, so that no second program
// or tool writes the same library. Views, feedback and unpacker are borrowed: they must outlive
// the store or be unset first.
class TMyDB
{
public:
    enum class OpenResult { Opened, Locked, Failed };
    enum class PackResult { NothingToDo, Packed, NoSpace, Failed };

    static constexpr int kRecordSize = titlelayout::kSize;

    TMyDB() = default;
    ~TMyDB();
    TMyDB(const TMyDB &) = delete;
    TMyDB &operator=(const TMyDB &) = delete;

    void setViews(TitleViews *views) { m_views = views; }
    void setFeedback(DbFeedback *feedback) { m_feedback = feedback; }
    // Export needs the ZIP machinery and the "TempTrash/" working folder (ending with '/').
    void setExportSupport(TitleUnpacker *unpacker, const QString &trashFolder);

    // Opens folder + base + ".des" and ".dat" for `path` (folder "/" and base "Default" when
    // the path lacks them), first mending what an interrupted pack or a lost file left behind.
    OpenResult open(const QString &path);
    // Fills the views with every live title, reporting progress.
    void loadIntoViews();
    // Drops deleted records and their archives; only runs when something was deleted.
    PackResult pack();
    // Closes both files and frees the records and the lock. Never packs.
    void release();

    bool isOpen() const { return m_open; }
    // Whether the store holds the library's titles: false when it is not open, or when open
    // found only one of its two files and started an empty pair (the survivor kept aside).
    // Lists are purged of unused entries only against a store that holds them.
    bool holdsLibrary() const { return m_open && !m_startedOver; }
    bool hasDeleted() const { return m_hasDeleted; }
    int liveCount() const { return int(m_index.size()); }
    QString folder() const { return m_folder; }
    QString baseName() const { return m_baseName; }
    QString descriptorPath() const { return m_descriptorPath; }
    QString dataPath() const { return m_dataPath; }
    QString errorText() const { return m_error; }
    // What open mended or kept aside, one sentence each (also shown as status).
    QStringList openNotes() const { return m_notes; }
    // Live records whose archive does not lie inside the data file.
    QList<int> badPositions() const;

    int count() const { return int(m_records.size()); }
    int positionOfKey(int key) const;
    bool getRecordAt(int position, TitleRec &rec) const;
    bool getRecord(int key, TitleRec &rec) const;
    bool putRecordAt(const TitleRec &rec, int position);
    bool updateRecord(const TitleRec &rec);
    // Copies `file` to the end of the data file and appends `rec` for it; on success `rec`
    // carries its stored live flag, slot, data offset and length. A failure leaves no trace.
    bool append(TitleRec &rec, const QString &file, AppendMode mode);
    bool deleteAt(int position, ViewUpdate update);
    int deleteKeys(const QStringList &keyTexts);
    int deleteCategoryTitles(int categoryKey, QStringList &removedKeys);
    bool setDuration(int seconds, int key);
    int highestKey() const;
    // Keys of deleted records (not yet packed) that no live record has.
    QSet<int> deletedKeys() const;
    bool hasCategory(int categoryKey) const;
    bool hasPerformer(int performerKey) const;
    // Exact: an origin longer than the record's field is compared in full (see
    // longOrigins()), and a cut copy never matches a different path.
    bool findByOrigin(const QString &origin, int &key) const;
    // The origin a title was stored with, in full; empty when the key is not live.
    QString fullOrigin(int key) const;
    const TLongOrigins &longOrigins() const { return m_longOrigins; }
    // The full origin of the record at `position` when the side file speaks for it.
    std::optional<QString> longOriginAt(int position) const;
    // The stored record at 1-based `position` (1 .. count()), read in place; it stays valid
    // until the store changes.
    const TitleBytes &recordBytes(int position) const { return m_records[size_t(position - 1)]; }
    bool extractData(int key, TitleRec &rec, const QString &file);
    bool exportTitle(int key, const QString &file, ExportForm form);

private:
    struct IndexEntry
    {
        std::int32_t key;
        int position;
    };

    // Live positions by a hash of the stored origin bytes; look-ups check the records.
    using OriginIndex = std::unordered_multimap<std::size_t, int>;

    bool recoverFiles();
    bool keepAside(const QString &path, const QString &why);
    bool readRecords();
    void rebuildIndex();
    void indexOrigins() const;
    void indexOrigin(int position) const;
    void unindexOrigin(int position);
    // The first live position whose stored origin bytes equal `stored`, 0 when none; `form`
    // says which stored texts may match: those read as UTF-8 or those read as Windows-1252.
    // A record holding the cut copy of a long origin never matches.
    int firstWithOrigin(const QByteArray &stored, shortstr::Form form) const;
    void note(const QString &text);
    bool writeRecordBytes(int position, const TitleBytes &bytes);
    bool rangeInsideData(const TitleBytes &bytes) const;
    // '"Title" (key 3), ...' for the records at 1-based positions.
    QString titlesAt(const QList<int> &positions) const;
    bool packInto(const QString &infoPath, const QString &dataPath,
                  std::vector<TitleBytes> &packed);
    void packFailed(const QString &message);
    bool putLongOrigin(int key, const QString &origin);

    TitleViews *m_views = nullptr;
    DbFeedback *m_feedback = nullptr;
    TitleUnpacker *m_unpacker = nullptr;
    QString m_trashFolder;

    StoreLock m_lock;
    StoreFile m_descriptor;
    StoreFile m_data;
    TLongOrigins m_longOrigins;
    QString m_folder;
    QString m_baseName;
    QString m_descriptorPath;
    QString m_dataPath;
    QString m_error;
    QStringList m_notes;

    std::vector<TitleBytes> m_records;
    // One entry per live record, sorted by key.
    std::vector<IndexEntry> m_index;
    // Built at the first look-up: listing or showing the library never needs it.
    mutable OriginIndex m_originIndex;
    mutable bool m_originsIndexed = false;
    qint64 m_dataSize = 0;
    bool m_open = false;
    bool m_startedOver = false;
    bool m_hasDeleted = false;
};
