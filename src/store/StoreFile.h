#pragma once

#include <QString>

// One file of the store, read and written at explicit offsets. Every operation passes the
// fault hook (FileFaults.h) first. Failures answer false and leave errorText() set.
class StoreFile
{
public:
    enum class Mode {
        ReadOnly,
        ReadWrite, // the file must exist
        Create,    // created or emptied, read-write
    };

    StoreFile() = default;
    ~StoreFile();
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    bool open(const QString &path, Mode mode);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    QString errorText() const { return m_error; }

    qint64 size() const;
    // Reads exactly `length` bytes or answers false.
    bool readAt(qint64 offset, void *buffer, qint64 length);
    bool writeAt(qint64 offset, const void *buffer, qint64 length);
    bool truncate(qint64 length);
    bool sync();
    // Starts writing a range to disk without waiting, so that a later sync() has less to do.
    void startWriteback(qint64 offset, qint64 length);
    // Copies up to `length` bytes of `source` from `sourceOffset` to `offset` in this file;
    // answers the number of bytes copied (short when the source ends or a write fails).
    qint64 copyFrom(StoreFile &source, qint64 sourceOffset, qint64 offset, qint64 length);

    static bool exists(const QString &path);
    static qint64 sizeOf(const QString &path); // -1 when missing
    static bool rename(const QString &from, const QString &to);
    static bool remove(const QString &path);
    // Makes renames and creations in `folder` durable.
    static bool syncFolder(const QString &folder);
    static qint64 freeSpace(const QString &folder);

private:
    bool fail(const char *what);

    int m_fd = -1;
    QString m_path;
    QString m_error;
};

// An exclusive advisory lock (flock) on a lock file beside the store, held while the store is
// open, so that two writers never meet. A lock file is never deleted: deleting it would let a
// third process lock a fresh inode while the second still holds the old one.
class StoreLock
{
public:
    enum class Result { Acquired, Busy, Failed };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // On success the lock file names this process ("<pid> <program>"), so that a refused
    // opener can say who holds the library.
    Result acquire(const QString &lockPath);
    void release();
    // "tvlib (process 1234)" as the holder wrote it; empty when the file names nobody.
    static QString holder(const QString &lockPath);
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
