/*
 * Reads this process's mount table and sorts each mount into fixed, removable or other, so the
 * system scan can walk each local disk once. parse turns mountinfo text into MountPoint records
 * and asks a removable test about disk and foreign file-system types; read feeds it
 * /proc/self/mountinfo with the /sys test. fixedMounts keeps one mount per fixed device,
 * preferring mounts of a file system's root, sorted by path. mountOf finds the mount holding a
 * path, and DriveReady checks that a listed mount point still answers statvfs.
 */
#include "acquisition/MountTable.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <sys/statvfs.h>

namespace {

// Local file systems that live on a disk of their own.
const QSet<QString> kDiskTypes = {"ext2", "ext3", "ext4", "xfs",      "btrfs",
                                  "f2fs", "zfs",  "jfs",  "reiserfs", "nilfs2"};
// Foreign file systems: fixed only on a device that is not removable.
const QSet<QString> kForeignTypes = {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "hfsplus"};

// mountinfo writes blanks, tabs, newlines and backslashes in paths as octal escapes.
QString unescape(const QByteArray &field)
{
    // A backslash followed by three octal digits becomes one byte, so "a\040b" gives "a b"; any
    // other backslash is copied as is.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        bool ok = false;
        const int c = field[i] == '\\' ? field.mid(i + 1, 3).toInt(&ok, 8) : 0;
        if (ok && i + 3 < field.size()) {
            out += char(c);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QFile::decodeName(out);
}

bool underMediaFolder(const QString &path)
{
    for (const QString &folder : {QStringLiteral("/media/"), QStringLiteral("/run/media/")}) {
        if (path.startsWith(folder))
            return true;
    }
    return false;
}

} // namespace

namespace MountTable {

bool deviceIsRemovable(const QString &device)
{
    // A partition's own entry has no "removable"; its disk is the parent folder.
    for (const QString &candidate :
         {QStringLiteral("/sys/dev/block/%1/removable").arg(device),
          QStringLiteral("/sys/dev/block/%1/../removable").arg(device)}) {
        QFile file(candidate);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
}

QList<MountPoint> parse(const QByteArray &mountinfo, RemovableTest removable)
{
    QList<MountPoint> mounts;
    for (const QByteArray &line : mountinfo.split('\n')) {
        // Fields follow proc(5): 2 is major:minor, 3 the root, 4 the mount point, then optional
        // fields up to "-", after which comes the file-system type.
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 7 || dash < 6 || dash + 1 >= fields.size())
            continue;
        MountPoint m;
        m.device = QString::fromLatin1(fields[2]);
        m.root = unescape(fields[3]);
        m.path = unescape(fields[4]);
        m.fsType = QString::fromLatin1(fields[dash + 1]);
        // A '/' is appended so that "/media" itself also counts, while "/mediafiles" does not.
        if (underMediaFolder(m.path + QLatin1Char('/')))
            m.kind = MountPoint::Kind::Removable;
        else if (kDiskTypes.contains(m.fsType))
            m.kind = removable(m.device) ? MountPoint::Kind::Removable : MountPoint::Kind::Fixed;
        else if (kForeignTypes.contains(m.fsType))
            m.kind = removable(m.device) ? MountPoint::Kind::Removable : MountPoint::Kind::Fixed;
        // Types in neither set stay Kind::Other.
        mounts << m;
    }
    return mounts;
}

QList<MountPoint> read()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QList<MountPoint> fixedMounts(const QList<MountPoint> &mounts)
{
    QList<MountPoint> fixed;
    QSet<QString> devices;
    // The mount of a file system's root comes first, so that a bind mount of a folder inside it
    // is the one left out.
    for (const bool wholeOnly : {true, false}) {
        for (const MountPoint &m : mounts) {
            // Example: /dev root mounted at "/" and a bind of its "/srv" at "/data" share one
            // device, so the first pass takes "/" and the second skips "/data".
            if (m.kind != MountPoint::Kind::Fixed || (wholeOnly && m.root != QLatin1String("/")) ||
                devices.contains(m.device))
                continue;
            devices.insert(m.device);
            fixed << m;
        }
    }
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](const MountPoint &a, const MountPoint &b) { return a.path < b.path; });
    return fixed;
}

MountPoint mountOf(const QList<MountPoint> &mounts, const QString &path)
{
    MountPoint best;
    for (const MountPoint &m : mounts) {
        // "/" holds every path; "/home" holds "/home/a" but not "/homework". The longest match
        // wins, and ">=" lets a later mount over the same point replace an earlier one.
        const bool inside = path == m.path || m.path == QLatin1String("/") ||
                            path.startsWith(m.path + QLatin1Char('/'));
        if (inside && m.path.size() >= best.path.size())
            best = m;
    }
    return best;
}

} // namespace MountTable

bool DriveReady(const QString &mountPoint, const QList<MountPoint> &mounts)
{
    // Only a path listed in the table is accepted; statvfs success means the mount still answers.
    const bool known = std::any_of(mounts.begin(), mounts.end(),
                                   [&](const MountPoint &m) { return m.path == mountPoint; });
    if (!known)
        throw EInvalidDrive();
    struct statvfs info;
    return ::statvfs(QFile::encodeName(mountPoint).constData(), &info) == 0;
}
