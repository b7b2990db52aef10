#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// A "drive" here is a mounted file system, shown by its mount point.
struct MountPoint
{
    enum class Kind {
        Fixed,     // a local disk-backed file system: walked by the system scan
        Removable, // media under /media or /run/media, or on a removable device
        Other,     // memory, kernel, container, network and FUSE file systems
    };

    QString path;
    QString fsType;
    QString device; // "major:minor"
    QString root;   // the part of the file system mounted here ("/" unless a bind mount)
    Kind kind = Kind::Other;
};

// Raised by DriveReady for a path that is not a mount point.
class EInvalidDrive : public std::runtime_error
{
public:
    EInvalidDrive() : std::runtime_error("Invalid drive ID") {}
};

// The mount table of this process (/proc/self/mountinfo), in mount order.
namespace MountTable {

// Whether a block device (by "major:minor") is removable; answered from /sys.
using RemovableTest = bool (*)(const QString &device);
bool deviceIsRemovable(const QString &device);

QList<MountPoint> parse(const QByteArray &mountinfo, RemovableTest removable = deviceIsRemovable);
QList<MountPoint> read();
// The fixed mounts, each file system once (bind mounts of one already listed are left out).
QList<MountPoint> fixedMounts(const QList<MountPoint> &mounts);
// The mount that holds `path`: the longest mount point it lies under.
MountPoint mountOf(const QList<MountPoint> &mounts, const QString &path);

} // namespace MountTable

// True when the mount answers statvfs. Raises EInvalidDrive when `mountPoint` is not one.
bool DriveReady(const QString &mountPoint, const QList<MountPoint> &mounts);
