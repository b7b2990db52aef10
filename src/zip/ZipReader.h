#pragma once

#include "zip/ZipHandle.h"
#include "zip/ZipProgress.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What became of one member on extraction.
struct TZipExtracted
{
    QString storedName; // the name as stored in the archive
    QString path;       // the file written; empty when the member was not extracted
    QString error;      // why it was not extracted; empty on success

    bool ok() const { return error.isEmpty(); }
};

// Reads ZIP archives (stored and deflated members) and extracts members flat into one folder.
//
// Members are the archive's file entries; directory entries are not counted and not extracted.
// Every member is written under its bare file name (zipBareName): stored folders, "..",
// absolute paths and drive letters are dropped, so nothing is ever written outside the base
// folder, and no folder is created. Within one extraction, a member whose bare name was already
// written (compared without regard to case) gets a distinct name, "tune (2).mid", "tune (3).mid",
// ..., so two members never overwrite each other; the result list tells which file each member
// went to. A file left in the folder by an earlier extraction is replaced.
//
// A member is refused with an error in its result, and the others are still extracted, when it
// has no usable name, is encrypted, uses a compression method this reader cannot decode, declares
// more than kMaxMemberSize bytes, produces more or fewer bytes than it declares, fails its CRC
// check, or does not fit on the disk. Each member is written to a temporary file and renamed into
// place when complete, so a refused or aborted member leaves no partial file behind.
class TZipReader
{
public:
    static constexpr qint64 kMaxMemberSize = qint64(64) * 1024 * 1024;

    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader &) = delete;
    TZipReader &operator=(const TZipReader &) = delete;

    // False when the file is missing, unreadable or not an intact ZIP archive (errorString()).
    bool open(const QString &archivePath);
    void close();
    bool isOpen() const { return m_zip != nullptr; }

    int count() const { return int(m_members.size()); }
    QString name(int member) const { return m_members.at(member).storedName; }
    QStringList names() const;

    void setBaseFolder(const QString &folder) { m_baseFolder = folder; }
    // Every member in archive order. After an abort the list ends with the last member completed.
    QList<TZipExtracted> extractAll();
    // The member with exactly this stored name.
    TZipExtracted extract(const QString &storedName);
    // Reads every member back without writing anything, as extraction would: one line per
    // member that would be refused, empty when all are intact.
    QStringList testAll();
    bool wasAborted() const { return m_aborted; }
    // True while an extraction runs (seen from a progress handler).
    bool isBusy() const { return m_busy; }

    void setProgressHandler(TZipProgressHandler handler) { m_progress = std::move(handler); }
    QString errorString() const { return m_error; }

private:
    struct Member
    {
        quint64 index = 0;
        QString storedName;
        qint64 size = 0;
        int method = 0;
        bool encrypted = false;
    };
    struct Run
    {
        QSet<QString> used;   // lower-cased names written in this extraction
        qint64 diskSpace = 0; // what may still be written, the reserve kept aside
        qint64 total = 0;
        qint64 done = 0;
        int lastPercent = -1;
    };

    QList<TZipExtracted> extractMembers(const QList<const Member *> &members);
    TZipExtracted extractMember(const Member &member, Run &run);
    // Streams the member into out (nowhere when null), checking its size and CRC. The error,
    // or empty when it read back intact or the handler aborted.
    QString readMember(const Member &member, Run &run, QIODevice *out);
    QString refusal(const Member &member, const Run &run) const;
    QString freeName(const QString &bare, const Run &run) const;
    void report(Run &run);

    TZipHandle m_zip;
    QList<Member> m_members;
    QString m_baseFolder;
    QString m_error;
    TZipProgressHandler m_progress;
    QByteArray m_buffer;
    bool m_aborted = false;
    bool m_busy = false;
};
