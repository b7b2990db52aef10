/*
 * Prepares titles for mailing in two steps. loadMailAttachments writes each chosen title's file
 * into a folder and records one line per success. attachMailFiles then reads those lines' paths
 * and either packs them into one archive, with a listing added to the body, or attaches each file
 * as it is. Problems are gathered as text in both steps, so one bad title never ends the run.
 */
#include "MailComposer.h"

#include "acquisition/ArchiveCreator.h"
#include "acquisition/TitleSaver.h"
#include "store/MyDB.h"
#include "zip/ZipOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

MailLoadReport loadMailAttachments(TMyDB &store, TZipOperations &zip, const QString &scratch,
                                   const QString &folder, const QStringList &keys,
                                   const std::function<void(int)> &progress,
                                   const std::function<bool()> &stop)
{
    MailLoadReport report;
    // Collects the member names handed out in this run, so archiveMemberName can give a repeated
    // title name a different file name.
    QSet<QString> used;
    for (int i = 0; i < keys.size(); ++i) {
        // Stop is checked before progress, so a stopped run reports no further index.
        if (stop && stop())
            break;
        if (progress)
            progress(i + 1);
        const qint32 key = keys[i].toInt();
        TitleRec rec;
        // A deleted title (not live) is reported like a missing one.
        if (!store.getRecord(key, rec) || !rec.live) {
            report.failures << keys[i] + QStringLiteral(": no such title");
            continue;
        }
        const QString path = folder + archiveMemberName(rec.title.trimmed(), key, used);
        const QString why = writeTitleFiles(store, zip, scratch, key, {path, QString()});
        if (!why.isEmpty()) {
            report.failures << rec.title.trimmed() + QStringLiteral(": ") + why;
            continue;
        }
        // The path is kept so that attachMailFiles can find the written file later.
        report.lines.append({rec.categoryName, rec.artist, rec.title, path});
    }
    return report;
}

QString mailArchiveName(const QString &folder, int count)
{
    // For example, folder "/tmp/mail/" and 3 files give "/tmp/mail/3MIDI files.zip".
    return folder + QString::number(count) + QStringLiteral("MIDI files.zip");
}

QStringList mailArchiveListing(const QString &archiveName, const QList<MailAttachmentLine> &lines)
{
    const QString rule(76, QLatin1Char('='));
    // The two empty lines set the listing apart from the text already in the body.
    QStringList listing{QString(), QString(), rule,
                        QStringLiteral("The attached archive (") +
                            QFileInfo(archiveName).fileName() + QStringLiteral(") contains ") +
                            QString::number(lines.size()) + QStringLiteral(" MIDI(s):")};
    for (const MailAttachmentLine &l : lines)
        listing << QStringLiteral("    \"") + l.title + QStringLiteral("\" by ") + l.artist;
    listing << rule << QString();
    return listing;
}

QString attachMailFiles(TmsMessage &message, const QList<MailAttachmentLine> &lines,
                        MailPacking packing, const QString &folder, TZipOperations &zip)
{
    message.Attachments.clear();
    if (lines.isEmpty())
        return {};
    if (packing == MailPacking::Archive) {
        const QString archive = mailArchiveName(folder, int(lines.size()));
        message.Body += mailArchiveListing(archive, lines);
        // Clears any file left at the archive's name before packing.
        QFile::remove(archive);
        QStringList files;
        for (const MailAttachmentLine &l : lines)
            files << l.path;
        const bool packed = zip.ZipFileList(files, archive) && addAttachment(message, archive);
        // The archive's bytes are already held in the attachment, so the file goes in both success
        // and failure.
        QFile::remove(archive);
        // The body keeps the listing even when packing fails, but the message then has no
        // attachment.
        return packed ? QString() : kProblemCompressing;
    }
    QStringList unread;
    for (const MailAttachmentLine &l : lines) {
        if (!addAttachment(message, l.path))
            unread << QFileInfo(l.path).fileName();
    }
    return unread.isEmpty() ? QString()
                            : QStringLiteral("Not attached (cannot be read): ") +
                                  unread.join(QStringLiteral(", "));
}
