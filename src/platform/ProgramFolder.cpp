/*
 * Chooses where program data lives. It uses the executable's folder when a file can be created
 * there, and otherwise the per-user data folder, which is created on demand. Both answers end with
 * '/'.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

// Asking the file system beats reading permission bits: ACLs, read-only mounts and
// root all answer correctly this way.
bool canCreateFilesIn(const QString &dir)
{
    // QTemporaryFile removes the probe file when it goes out of scope, so the test leaves nothing
    // behind.
    QTemporaryFile probe(dir + QStringLiteral(".tunevarium-probe-XXXXXX"));
    return probe.open();
}

} // namespace

QString ProgramFolder::userDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = withSlash(base) + QStringLiteral("Tunevarium/");
    // The path is returned whether or not mkpath succeeded.
    QDir().mkpath(dir);
    return dir;
}

ProgramFolder ProgramFolder::locate()
{
    const QString exeDir = withSlash(QCoreApplication::applicationDirPath());
    if (canCreateFilesIn(exeDir))
        return {exeDir, true};
    return {userDataFolder(), false};
}
