/*
 * Lists an archive's file entries on open, then extracts or tests them one at a time through a 64
 * KiB buffer. extractMembers and testAll set up a Run that carries the progress totals, the disk
 * space still allowed and the names already written. Each member passes refusal, then readMember
 * streams it while checking its length, and extractMember renames the finished temporary file into
 * place. Progress reaches the handler through report, which may set m_aborted.
 */
#include "zip/ZipReader.h"

#include "platform/NativePath.h"
#include "zip/ZipNames.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <limits>
#include <zip.h>

namespace {

constexpr qsizetype kChunk = 64 * 1024;
// Kept free on the disk after any member, so extraction never fills it.
constexpr qint64 kDiskReserve = qint64(64) * 1024 * 1024;
// Stands for an unlimited budget: used when the folder's disk cannot be queried and when testing
// writes nothing.
constexpr qint64 kNoDiskLimit = std::numeric_limits<qint64>::max();
// Temporary files are private; an extracted file gets the usual rw-r--r--.
constexpr QFileDevice::Permissions kExtractedPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

TZipReader::~TZipReader()
{
    close();
}

bool TZipReader::open(const QString &archivePath)
{
    // Any earlier archive and its member list go first, so a failed open leaves the reader closed.
    close();
    m_error.clear();
    int code = 0;
    // No whole-archive consistency check here: it refuses sound archives written to a pipe
    // (sizes after the data). Each member's size and CRC are checked as it is read instead.
    m_zip.reset(zip_open(nativepath::toNative(archivePath).constData(), ZIP_RDONLY, &code));
    if (!m_zip) {
        m_error = archivePath + QLatin1String(": ") + zipErrorText(code);
        return false;
    }
    const zip_int64_t entries = zip_get_num_entries(m_zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        // One entry that cannot be read or has no name fails the whole open.
        if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME)) {
            m_error = archivePath + QLatin1String(": ") + zipErrorText(m_zip.get());
            close();
            return false;
        }
        Member member;
        member.index = zip_uint64_t(i);
        member.storedName = QString::fromUtf8(st.name);
        // Directory entries are left out; index keeps the archive's own numbering for
        // zip_fopen_index, so its values may have gaps.
        if (member.storedName.endsWith(u'/') || member.storedName.endsWith(u'\\'))
            continue;
        // Without a recorded size the member counts as 0 bytes, so any data it yields is reported
        // as more than declared.
        member.size =
            (st.valid & ZIP_STAT_SIZE) ? qint64(qMin<zip_uint64_t>(st.size, INT64_MAX)) : 0;
        member.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
        member.encrypted =
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        m_members.append(member);
    }
    return true;
}

void TZipReader::close()
{
    m_zip.reset();
    m_members.clear();
}

QStringList TZipReader::names() const
{
    QStringList out;
    out.reserve(m_members.size());
    for (const Member &member : m_members)
        out.append(member.storedName);
    return out;
}

QList<TZipExtracted> TZipReader::extractAll()
{
    QList<const Member *> members;
    for (const Member &member : m_members)
        members.append(&member);
    return extractMembers(members);
}

TZipExtracted TZipReader::extract(const QString &storedName)
{
    for (const Member &member : m_members) {
        if (member.storedName == storedName) {
            // The list comes back empty only when the handler aborted, before or during this
            // member.
            const QList<TZipExtracted> done = extractMembers({&member});
            if (!done.isEmpty())
                return done.first();
            return {storedName, {}, QStringLiteral("Extraction was cancelled")};
        }
    }
    return {
        storedName, {}, QStringLiteral("The archive has no member named ") + quoted(storedName)};
}

QList<TZipExtracted> TZipReader::extractMembers(const QList<const Member *> &members)
{
    QList<TZipExtracted> results;
    m_aborted = false;
    if (!m_zip)
        return results;
    Run run;
    // Each member weighs at most kMaxMemberSize in the total, as much as extractMember later
    // counts for it, so the bar ends at the total.
    for (const Member *member : members)
        run.total += qMin(member->size, kMaxMemberSize);
    const QStorageInfo disk(m_baseFolder);
    // Example: 100 MiB free leaves 36 MiB that members may take.
    run.diskSpace = disk.isValid() ? disk.bytesAvailable() - kDiskReserve : kNoDiskLimit;
    m_busy = true;
    m_buffer.resize(kChunk);
    // The 0% report lets the handler abort before anything is written.
    report(run);
    for (const Member *member : members) {
        if (m_aborted)
            break;
        TZipExtracted result = extractMember(*member, run);
        // A member cut short by the abort comes back ok but with no path; it is left out, while
        // one that had failed is still listed.
        if (m_aborted && result.ok())
            break;
        results.append(result);
    }
    if (!m_aborted) {
        run.done = run.total;
        report(run);
    }
    m_busy = false;
    return results;
}

void TZipReader::report(Run &run)
{
    // Example: 30 MiB done of 120 MiB gives 25; with nothing to read, the run counts as 100.
    const int percent = run.total > 0 ? int(run.done * 100 / run.total) : 100;
    // The handler is called only when the whole percent changes.
    if (percent == run.lastPercent || !m_progress)
        return;
    run.lastPercent = percent;
    m_progress(percent, m_aborted);
}

QString TZipReader::refusal(const Member &member, const Run &run) const
{
    const QString name = quoted(member.storedName);
    // Checked in this order, so a member gets the first reason that applies; only the disk check
    // depends on the run.
    if (zipBareName(member.storedName).isEmpty())
        return name + QLatin1String(" is not a file name");
    if (member.encrypted)
        return name + QLatin1String(" is encrypted");
    if (!zip_compression_method_supported(member.method, 0))
        return name + QStringLiteral(" uses compression method %1, which cannot be read")
                          .arg(member.method);
    if (member.size > kMaxMemberSize)
        return name + QStringLiteral(" is %1 bytes long, more than the %2 MiB allowed")
                          .arg(member.size)
                          .arg(kMaxMemberSize / (1024 * 1024));
    if (member.size > run.diskSpace)
        return name + QLatin1String(" does not fit on the disk of ") + m_baseFolder;
    return {};
}

QString TZipReader::freeName(const QString &bare, const Run &run) const
{
    // Example: with "tune.mid" written, "Tune.mid" becomes "Tune (2).mid", or "Tune (3).mid" if
    // that too is taken. A name whose only dot is its first character keeps no suffix: ".mid"
    // gives ".mid (2)".
    if (!run.used.contains(bare.toLower()))
        return bare;
    const qsizetype dot = bare.lastIndexOf(u'.');
    const QString stem = dot > 0 ? bare.left(dot) : bare;
    const QString suffix = dot > 0 ? bare.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!run.used.contains(candidate.toLower()))
            return candidate;
    }
}

QString TZipReader::readMember(const Member &member, Run &run, QIODevice *out)
{
    zip_file_t *stream = zip_fopen_index(m_zip.get(), member.index, 0);
    if (!stream)
        return quoted(member.storedName) + QLatin1String(" is damaged: ") +
               zipErrorText(m_zip.get());
    // run.done is advanced from the member's start, so progress moves within a long member.
    const qint64 start = run.done;
    QString error;
    qint64 read = 0;
    while (error.isEmpty() && !m_aborted) {
        const zip_int64_t n = zip_fread(stream, m_buffer.data(), zip_uint64_t(m_buffer.size()));
        if (n < 0) {
            error =
                quoted(member.storedName) + QLatin1String(" is damaged: ") + zipErrorText(stream);
        } else if (n == 0) {
            // End of data: the count must match the declared size exactly.
            if (read != member.size)
                error = quoted(member.storedName) +
                        QStringLiteral(" is damaged: %1 bytes declared, %2 found")
                            .arg(member.size)
                            .arg(read);
            break;
        } else if (read + n > member.size) {
            error = quoted(member.storedName) +
                    QStringLiteral(" is damaged: it holds more than the %1 bytes declared")
                        .arg(member.size);
        } else if (out && out->write(m_buffer.constData(), n) != n) {
            error = quoted(member.storedName) + QLatin1String(": ") + out->errorString();
        } else {
            read += n;
            run.done = start + read;
            report(run);
        }
    }
    zip_fclose(stream);
    return error;
}

TZipExtracted TZipReader::extractMember(const Member &member, Run &run)
{
    // The result starts with the refusal, which is empty when the member may be extracted.
    TZipExtracted result{member.storedName, {}, refusal(member, run)};
    const qint64 start = run.done;
    // Every ending counts the member's full capped size as done, whether it failed early or not.
    auto finish = [&](const QString &error) {
        run.done = start + qMin(member.size, kMaxMemberSize);
        result.error = error;
        return result;
    };
    if (!result.ok())
        return finish(result.error);

    const QString target = freeName(zipBareName(member.storedName), run);
    const QString path = QDir(m_baseFolder).filePath(target);
    // Written beside its final name and renamed into place when complete and intact.
    QTemporaryFile file(QDir(m_baseFolder).filePath(QStringLiteral(".tvzip-XXXXXX")));
    if (!file.open())
        return finish(m_baseFolder + QLatin1String(": ") + file.errorString());
    const QString error = readMember(member, run, &file);
    // Aborted mid-read: no error and no path, and the temporary file is deleted along with the
    // QTemporaryFile.
    if (m_aborted && error.isEmpty())
        return result;
    if (!error.isEmpty())
        return finish(error);
    if (!file.flush() || !file.setPermissions(kExtractedPermissions))
        return finish(path + QLatin1String(": ") + file.errorString());
    file.close();
    // Replaces a file left by an earlier extraction in one step; QFile::rename would refuse.
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), failure);
    if (failure)
        return finish(path + QLatin1String(": ") + QString::fromStdString(failure.message()));
    // After the rename the file no longer has its temporary name, so removal on destruction is
    // turned off.
    file.setAutoRemove(false);
    // The declared size is charged against the budget and the lower-cased name is taken, so later
    // members neither overfill the disk nor reuse the name.
    run.diskSpace -= member.size;
    run.used.insert(target.toLower());
    result.path = path;
    return finish({});
}

QStringList TZipReader::testAll()
{
    QStringList problems;
    m_aborted = false;
    if (!m_zip)
        return {QStringLiteral("No archive is open")};
    Run run;
    // Nothing is written, so no disk limit applies.
    run.diskSpace = kNoDiskLimit;
    for (const Member &member : m_members)
        run.total += qMin(member.size, kMaxMemberSize);
    m_busy = true;
    m_buffer.resize(kChunk);
    report(run);
    for (const Member &member : m_members) {
        if (m_aborted)
            break;
        const qint64 start = run.done;
        QString error = refusal(member, run);
        if (error.isEmpty())
            error = readMember(member, run, nullptr);
        // Progress is set as extraction would set it, whether the member was refused, failed or
        // read in full.
        run.done = start + qMin(member.size, kMaxMemberSize);
        if (!error.isEmpty())
            problems.append(error);
    }
    if (!m_aborted) {
        run.done = run.total;
        report(run);
    }
    m_busy = false;
    return problems;
}
