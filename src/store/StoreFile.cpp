/*
 * Wraps POSIX descriptors for the title store: positioned reads, writes and copies, truncation and
 * syncing, plus path-level stat, rename, remove and folder sync, each passing the fault hook
 * before it touches the file. Member operations record an error text built from errno through
 * fail(); the static path helpers only answer false. StoreLock takes an exclusive non-blocking
 * flock on a lock file and writes the holder's process id and name into it, which holder() parses
 * back.
 */
#include "store/StoreFile.h"

#include "store/FileFaults.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Applies the hook: Crash throws, Fail answers false with errno set.
bool allowed(FileOp op, const QString &path)
{
    const FaultAction action = filefaults::check(op, path);
    if (action == FaultAction::Crash)
        throw SimulatedCrash{};
    if (action == FaultAction::Fail) {
        errno = EIO;
        return false;
    }
    return true;
}

// Retries interrupted calls and carries on after short writes until every byte is out; any other
// error answers false with errno as pwrite left it.
bool writeAllAt(int fd, const char *p, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, p + done, size_t(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

StoreFile::~StoreFile()
{
    close();
}

// Reads errno at the call, so it must run before anything else changes errno; it always answers
// false, which lets callers write return ok || fail(...).
bool StoreFile::fail(const char *what)
{
    m_error = QStringLiteral("%1 %2: %3")
                  .arg(QLatin1String(what), m_path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool StoreFile::open(const QString &path, Mode mode)
{
    // Closing first means a reopen never leaks the previous descriptor; the path is kept before
    // the fault check so the error names it.
    close();
    m_path = path;
    if (!allowed(FileOp::Open, path))
        return fail("open");
    // O_CLOEXEC keeps the descriptor out of child processes; the mode 0666 only matters when
    // O_CREAT creates the file, less the umask.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    m_fd = ::open(native(path).constData(), flags, 0666);
    return m_fd >= 0 || fail("open");
}

void StoreFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 StoreFile::size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

// pread leaves the file position alone and may return fewer bytes, so the loop advances offset and
// buffer itself. Reading 100 bytes at 950 of a 1000-byte file gets 50, then 0: the early end gets
// its own text, since errno says nothing.
bool StoreFile::readAt(qint64 offset, void *buffer, qint64 length)
{
    if (!allowed(FileOp::Read, m_path))
        return fail("read");
    auto *p = static_cast<char *>(buffer);
    while (length > 0) {
        const ssize_t n = ::pread(m_fd, p, size_t(length), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("read");
        if (n == 0) {
            errno = 0;
            m_error = QStringLiteral("read %1: the file ends early").arg(m_path);
            return false;
        }
        p += n;
        offset += n;
        length -= n;
    }
    return true;
}

// The hook is consulted directly rather than through allowed() so that the fault strikes after a
// partial write: length 7 writes 3 bytes, then Crash throws or Fail reports ENOSPC.
bool StoreFile::writeAt(qint64 offset, const void *buffer, qint64 length)
{
    // An injected fault writes half the bytes first: a full disk or a crash tears writes.
    const FaultAction action = filefaults::check(FileOp::Write, m_path);
    const bool injected = action != FaultAction::Proceed;
    const qint64 toWrite = injected ? length / 2 : length;
    if (!writeAllAt(m_fd, static_cast<const char *>(buffer), toWrite, offset))
        return fail("write");
    if (action == FaultAction::Crash)
        throw SimulatedCrash{};
    if (injected) {
        errno = ENOSPC;
        return fail("write");
    }
    return true;
}

bool StoreFile::truncate(qint64 length)
{
    if (!allowed(FileOp::Truncate, m_path))
        return fail("truncate");
    return ::ftruncate(m_fd, length) == 0 || fail("truncate");
}

bool StoreFile::sync()
{
    if (!allowed(FileOp::Sync, m_path))
        return fail("sync");
    return ::fsync(m_fd) == 0 || fail("sync");
}

// Linux-only hint that passes no fault hook; its result is ignored.
void StoreFile::startWriteback(qint64 offset, qint64 length)
{
    ::sync_file_range(m_fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

// copy_file_range moves up to 1 GiB (kChunk << 10) per call; errors meaning the kernel cannot copy
// between these descriptors switch to pread and pwrite in 1 MiB chunks for the rest of the copy. A
// read or write error returns the count so far with the error text set; an early end of the source
// returns a short count without one.
qint64 StoreFile::copyFrom(StoreFile &source, qint64 sourceOffset, qint64 offset, qint64 length)
{
    // One fault check per copy, like one write: an injected fault copies half, then fails.
    const FaultAction action = filefaults::check(FileOp::Write, m_path);
    const qint64 target = action == FaultAction::Proceed ? length : length / 2;
    qint64 copied = 0;
    bool inKernel = true; // copy_file_range spares the round trip through user space
    constexpr qint64 kChunk = qint64(1) << 20;
    std::vector<char> buffer;
    while (copied < target) {
        const qint64 want = target - copied;
        ssize_t n;
        if (inKernel) {
            loff_t from = sourceOffset + copied;
            loff_t to = offset + copied;
            n = ::copy_file_range(source.m_fd, &from, m_fd, &to,
                                  size_t(std::min(want, kChunk << 10)), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EINVAL || errno == EBADF)) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(size_t(kChunk));
            n = ::pread(source.m_fd, buffer.data(), size_t(std::min(want, kChunk)),
                        sourceOffset + copied);
            if (n > 0 && !writeAllAt(m_fd, buffer.data(), n, offset + copied))
                n = -1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("copy to");
            return copied;
        }
        if (n == 0)
            break; // the source ends early
        copied += n;
    }
    // An injected fault acts only after half was copied: Crash throws, Fail sets the error yet
    // still returns the half, so callers must compare the count with length. Length 10 with Fail
    // returns 5.
    if (action == FaultAction::Crash)
        throw SimulatedCrash{};
    if (action == FaultAction::Fail) {
        errno = ENOSPC;
        fail("write");
    }
    return copied;
}

// Any stat failure, not only a missing file, answers false.
bool StoreFile::exists(const QString &path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0;
}

qint64 StoreFile::sizeOf(const QString &path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// The fault hook sees only the source path, and failures set no error text.
bool StoreFile::rename(const QString &from, const QString &to)
{
    if (!allowed(FileOp::Rename, from))
        return false;
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool StoreFile::remove(const QString &path)
{
    if (!allowed(FileOp::Remove, path))
        return false;
    // A file that is already gone counts as removed.
    return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
}

bool StoreFile::syncFolder(const QString &folder)
{
    if (!allowed(FileOp::Sync, folder))
        return false;
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

qint64 StoreFile::freeSpace(const QString &folder)
{
    if (const auto forced = filefaults::freeSpaceOverride())
        return *forced;
    return QStorageInfo(folder).bytesAvailable();
}

StoreLock::~StoreLock()
{
    release();
}

// Any held lock is released first. O_CREAT never empties an existing lock file, and LOCK_NB makes
// a held lock answer Busy at once instead of waiting; any other open or flock error is Failed.
StoreLock::Result StoreLock::acquire(const QString &lockPath)
{
    release();
    const int fd = ::open(native(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    m_fd = fd;
    // Only the holder writes, so the text never mixes two processes.
    const QByteArray who = QByteArray::number(qint64(::getpid())) + ' ' +
                           QByteArray(program_invocation_short_name) + '\n';
    // The previous holder's text is emptied before writing; a failed truncate or write still
    // leaves the lock Acquired.
    if (::ftruncate(fd, 0) == 0)
        writeAllAt(fd, who.constData(), who.size(), 0);
    return Result::Acquired;
}

// Reads at most 256 bytes without taking the lock: "1234 tvlib" and a newline give "tvlib (process
// 1234)". Text without a blank, or with a non-numeric or non-positive pid, answers empty.
QString StoreLock::holder(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.read(256)).trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    bool isPid = false;
    const qint64 pid = text.left(blank).toLongLong(&isPid);
    if (!isPid || pid <= 0 || blank < 0)
        return {};
    return QStringLiteral("%1 (process %2)").arg(text.mid(blank + 1)).arg(pid);
}

void StoreLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor drops the flock
    m_fd = -1;
}
