/*
 * Builds the program's working folder paths, creates those folders and empties the scratch ones at
 * start-up. forProgramFolder derives every path from the program folder. setUpWorkFolders creates
 * each scratch folder and runs clearDirectory once for each mask that startupMasks gives for the
 * folder's last name. clearDirectory refuses the program folder and its parents, gathers matching
 * files recursively through collect, and deletes them from the end of the list back.
 */
#include "WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Appends '/' only when it is missing, so "a" and "a/" both give "a/"; the prefix test in
// clearDirectory relies on both paths ending this way.
QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

// Each folder's files are listed before its subfolders are entered, in name order at each level,
// so deeper files come later in the list; pump runs after each subfolder so a long walk lets
// events through.
void collect(const QString &folder, const QString &mask, QStringList &files, const PumpEvents &pump)
{
    QDir dir(folder);
    const QDir::Filters hidden = QDir::Hidden | QDir::System;
    for (const QString &name : dir.entryList({mask}, QDir::Files | hidden, QDir::Name))
        files << dir.filePath(name);
    for (const QString &sub :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | hidden, QDir::Name)) {
        collect(dir.filePath(sub), mask, files, pump);
        if (pump)
            pump();
    }
}

} // namespace

WorkFolders WorkFolders::forProgramFolder(const QString &programFolder)
{
    const QString base = withSlash(programFolder);
    return {base,
            base + QStringLiteral("TempTune/"),
            base + QStringLiteral("TempZips/"),
            base + QStringLiteral("TempMail/"),
            base + QStringLiteral("TempTrash/"),
            base + QStringLiteral("BackUp/")};
}

QStringList startupMasks(const QString &folderName)
{
    // Chosen by the folder's last name, not its full path: TempTrash trades "*.mid" for "*.dat",
    // and BackUp gets no masks, so nothing in it would be deleted.
    if (folderName == QLatin1String("TempTrash"))
        return {"*.dat", "*.rmi", "*.zip", "*.gif", "*.jpg"};
    if (folderName == QLatin1String("BackUp"))
        return {};
    return {"*.mid", "*.rmi", "*.zip", "*.gif", "*.jpg"};
}

void setUpWorkFolders(const WorkFolders &folders, const FolderMessage &message,
                      const PumpEvents &pump)
{
    for (const QString &folder :
         {folders.tempTune, folders.tempZips, folders.tempMail, folders.tempTrash}) {
        QDir().mkpath(folder);
        for (const QString &mask : startupMasks(QDir(folder).dirName()))
            clearDirectory(folder, mask, folders.programFolder, message, pump);
    }
    QDir().mkpath(folders.backUp);
}

int clearDirectory(const QString &folder, const QString &mask, const QString &programFolder,
                   const FolderMessage &message, const PumpEvents &pump)
{
    const QString target = withSlash(QDir::cleanPath(QDir(folder).absolutePath()));
    const QString program = withSlash(QDir::cleanPath(QDir(programFolder).absolutePath()));
    // Refuses when the target is the program folder or one of its parents. The trailing slashes
    // keep "/opt/ap/" from counting as a parent of "/opt/app/".
    if (program.startsWith(target)) {
        if (message)
            message(QStringLiteral("Error: Do not clear app directory"));
        return 0;
    }
    const QFileInfo info(target);
    // The folder must be a directory that can be both listed and entered; otherwise nothing is
    // deleted and 0 is returned.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        if (message)
            message(QStringLiteral("Potential error in ClearDirectory"));
        return 0;
    }

    QStringList files;
    collect(target, mask, files, pump);
    int deleted = 0;
    // Walks the list backwards; a removal that fails is neither retried nor counted.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (QFile::remove(*it))
            ++deleted;
    }
    return deleted;
}
