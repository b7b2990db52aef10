#pragma once

#include "MailMessage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TMyDB;
class TZipOperations;

// One title waiting in the temporary mail folder to be mailed.
struct MailAttachmentLine
{
    QString category;
    QString artist;
    QString title;
    QString path;
};

struct MailLoadReport
{
    QList<MailAttachmentLine> lines;
    QStringList failures; // "title: why" for each title left out
};

// Writes each title's MIDI file into `folder` (ends with '/') under its safe file name +
// ".mid"; a second title of the same name gets its key added, so both are mailed. A title
// that cannot be written leaves no file and is named in the failures. `progress` gets the
// index + 1 before each title; `stop` ends the loading early. The scratch folder is for the
// export.
MailLoadReport loadMailAttachments(TMyDB &store, TZipOperations &zip, const QString &scratch,
                                   const QString &folder, const QStringList &keys,
                                   const std::function<void(int)> &progress,
                                   const std::function<bool()> &stop);

enum class MailPacking { Archive, SeparateFiles };

// The archive's name: the folder + the number of files + "MIDI files.zip".
QString mailArchiveName(const QString &folder, int count);

// The listing appended to the text when the files go as one archive.
QStringList mailArchiveListing(const QString &archiveName, const QList<MailAttachmentLine> &lines);

inline const QString kProblemCompressing = QStringLiteral("Problem compressing attachments");

// Attaches the files: packed into one archive (the listing appended to the body; the archive
// is deleted once its bytes are read) or each as it is. Answers a problem to show, or empty:
// a failed archive gives kProblemCompressing and the message goes without attachment; a file
// that cannot be read is named and left out.
QString attachMailFiles(TmsMessage &message, const QList<MailAttachmentLine> &lines,
                        MailPacking packing, const QString &folder, TZipOperations &zip);
