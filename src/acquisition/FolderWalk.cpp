/*
 * Walks a folder tree through POSIX directory handles and collects the regular files whose names
 * match the mask. Hidden entries are skipped, links to folders are not followed, and other mounts
 * are not entered. All entries of a folder are read before its subfolders are walked, so a
 * folder's files come before those of its subfolders. The caller's stop flag is read throughout.
 * Callbacks report each file found and each folder finished, and a pump callback runs at most
 * every 20 ms.
 */
#include "acquisition/FolderWalk.h"

#include "platform/NativePath.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kPumpEveryMs = 20;

// The mask test on the name's bytes, so that names that cannot match are never decoded.
bool matchesBytes(WalkMask mask, const char *name)
{
    const char *dot = std::strrchr(name, '.');
    // No dot, or a dot only at the start, means no extension.
    if (!dot || dot == name)
        return false;
    const auto is = [](const char *p, const char *lower) {
        // The loop stops at the first mismatch, including the name's terminating NUL, so it never
        // reads past the name.
        for (; *lower; ++p, ++lower) {
            if (std::tolower(static_cast<unsigned char>(*p)) != *lower)
                return false;
        }
        return true;
    };
    // "mid" is compared only as the first three characters after the last dot; "zip" must also end
    // the name.
    if (is(dot + 1, "mid"))
        return true;
    return mask == WalkMask::MidiAndZip && is(dot + 1, "zip") && dot[4] == '\0';
}

bool isHidden(const char *name)
{
    return name[0] == '.';
}

} // namespace

TFolderWalk::TFolderWalk(WalkMask mask, const bool &stop, Callbacks callbacks)
    : m_mask(mask), m_stop(stop), m_callbacks(std::move(callbacks))
{
}

bool TFolderWalk::matches(WalkMask mask, const QString &name)
{
    // The name is encoded to native bytes so that it gets the same test the walk applies.
    return matchesBytes(mask, nativepath::toNative(name).constData());
}

void TFolderWalk::maybePump()
{
    if (m_callbacks.pump && m_sincePump.elapsed() >= kPumpEveryMs) {
        m_callbacks.pump();
        m_sincePump.restart();
    }
}

bool TFolderWalk::walk(const QString &root, QStringList &found)
{
    // Started here so the first pump comes only after 20 ms of walking.
    m_sincePump.start();
    const int fd =
        ::open(nativepath::toNative(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    // The root's device is the one the walk stays on.
    m_device = info.st_dev;
    QByteArray path = nativepath::toNative(root);
    if (!path.endsWith('/'))
        path += '/';
    // Returns true even if the walk was stopped or subfolders were unreadable; false only when the
    // root itself cannot be opened or examined.
    walkFolder(fd, path, found); // takes the handle
    return true;
}

// Takes ownership of `fd`. `path` ends with '/'.
void TFolderWalk::walkFolder(int fd, const QByteArray &path, QStringList &found)
{
    // On success the stream owns `fd` and closedir closes it; on failure the handle is closed
    // here.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        ++m_unreadable;
        return;
    }
    std::vector<QByteArray> folders;
    while (const dirent *entry = ::readdir(dir)) {
        // Stopping mid-folder still skips the subfolders and closes the stream below.
        if (m_stop)
            break;
        const char *name = entry->d_name;
        if (isHidden(name))
            continue;
        unsigned char type = entry->d_type;
        // Some file systems report no type. For those, the entry is examined without following a
        // link to learn whether it is one. A link is then examined again through its target, and a
        // broken link is skipped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            // A link counts as what it points at, but only a link to a file is taken.
            struct stat info;
            const int flags = type == DT_UNKNOWN ? AT_SYMLINK_NOFOLLOW : 0;
            if (::fstatat(fd, name, &info, flags) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                type = DT_LNK;
                if (::fstatat(fd, name, &info, 0) != 0)
                    continue;
            }
            // A folder is taken only when the entry is not a link, so links to folders are never
            // descended into.
            if (S_ISREG(info.st_mode))
                type = DT_REG;
            else if (S_ISDIR(info.st_mode) && type == DT_UNKNOWN)
                type = DT_DIR;
            else
                continue;
        }
        if (type == DT_DIR) {
            folders.emplace_back(name);
        } else if (type == DT_REG && matchesBytes(m_mask, name)) {
            found << nativepath::fromNative(path + name);
            ++m_files;
            if (m_callbacks.fileFound)
                m_callbacks.fileFound(found.last(), m_files);
        }
        // Called per entry, but the pump itself runs only when 20 ms have passed.
        maybePump();
    }
    for (const QByteArray &name : folders) {
        if (m_stop)
            break;
        // O_NOFOLLOW refuses a subfolder that was replaced by a link after it was listed.
        const int child =
            ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            ++m_unreadable;
            continue;
        }
        struct stat info;
        if (::fstat(child, &info) != 0 || info.st_dev != m_device) {
            ::close(child); // another mount: walked on its own, if at all
            continue;
        }
        walkFolder(child, path + name + '/', found);
        maybePump();
    }
    ::closedir(dir);
    // A folder is counted as done only when the walk was not stopped while in it or below it.
    if (!m_stop) {
        ++m_directories;
        if (m_callbacks.directoryDone)
            m_callbacks.directoryDone(m_directories);
    }
}
