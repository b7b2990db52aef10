#pragma once

#include "store/StoreFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The full origins of titles whose origin does not fit the record's origin field, kept beside
// the title store in base + ".origins" and keyed by title key; the record keeps its cut copy.
// The file is a log: an entry is appended for every change and the last entry of a key wins,
// so a write cut short loses at most that entry. Compaction rewrites it beside and renames.
// An entry only speaks for a live record whose stored origin is its cut copy; the store checks
// that, so an entry left by a failed append or a reused key is never believed.
class TLongOrigins
{
public:
    static constexpr char kMagic[8] = {'T', 'V', 'O', 'R', 'I', 'G', '0', '1'};

    TLongOrigins() = default;
    TLongOrigins(const TLongOrigins &) = delete;
    TLongOrigins &operator=(const TLongOrigins &) = delete;

    // Whether an origin is longer than the record's field, and so needs an entry here.
    static bool isLong(const QString &origin);

    // Reads the file at `path` (missing: empty, made at the first write). A torn or damaged tail
    // is kept aside as path + ".torn-YYYYMMDD-HHMMSS" and cut off. False only when the file
    // cannot be read or mended.
    bool open(const QString &path);
    void close();
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    // Set when open kept a damaged tail aside.
    QString note() const { return m_note; }

    std::optional<QString> originOf(int key) const;
    QList<int> keysOf(const QString &origin) const;
    int size() const { return int(m_byKey.size()); }

    bool put(int key, const QString &origin);
    // Appends a removal when the key has an entry.
    bool remove(int key);
    // Rewrites the file with the entries whose key `keep` accepts.
    bool compact(const std::function<bool(int key)> &keep);

private:
    bool ensureFile();
    bool appendEntry(int key, const QByteArray *utf8);
    void forget(int key);

    StoreFile m_file;
    QString m_path;
    QString m_error;
    QString m_note;
    qint64 m_size = 0;
    QHash<int, QString> m_byKey;
    QMultiHash<QString, int> m_byOrigin;
};
