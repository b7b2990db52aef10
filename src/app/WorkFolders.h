#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The folders the program works in, each the program folder + name + '/'. Scratch folders
// are emptied at every start; "BackUp/" holds database backups and is never emptied.
struct WorkFolders
{
    QString programFolder;
    QString tempTune;  // titles extracted for playing and viewing
    QString tempZips;  // titles being packed, archives being read or built
    QString tempMail;  // attachments of outgoing mail
    QString tempTrash; // scratch files such as the export archive
    QString backUp;    // database backups

    static WorkFolders forProgramFolder(const QString &programFolder);
};

// The masks each scratch folder is emptied by at start-up, in order.
QStringList startupMasks(const QString &folderName);

using FolderMessage = std::function<void(const QString &text)>;
using PumpEvents = std::function<void()>;

// Creates the working folders and empties the scratch folders by their masks.
void setUpWorkFolders(const WorkFolders &folders, const FolderMessage &message,
                      const PumpEvents &pump);

// Deletes every file matching `mask` (a wildcard, case-insensitive) in `folder` and all of its
// subfolders, the last collected first; directory symlinks are not followed. Refuses the
// program folder and its parents ("Error: Do not clear app directory"). Deletions that fail
// leave the file. Answers the number of files deleted.
int clearDirectory(const QString &folder, const QString &mask, const QString &programFolder,
                   const FolderMessage &message, const PumpEvents &pump);
