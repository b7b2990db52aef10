/*
 * Brings MIDI files, and ZIP archives of them, into the library. ImportFile fills the pending
 * title, origin, category and artist, then picks a path by file name: MIDI files go to
 * AddMidiFile, and archives go to importArchive. importArchive either opens the archive window or
 * calls ImportArchiveMembers, which extracts the members into ForTempZips and feeds each one back
 * through AddMidiFile silently. AddMidiFile checks size, MIDI kind, duration and duplicates, and
 * storeTitle then copies, packs and appends the title. The Pending fields are state shared by
 * every step, and the archive loop rewrites the title and origin for each member.
 */
#include "acquisition/ImportPipeline.h"

#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "midi/MidiData.h"
#include "midi/MidiPosition.h"
#include "platform/NativePath.h"
#include "store/DayCount.h"
#include "store/ShortString.h"
#include "zip/ZipOperations.h"
#include "zip/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The native path bytes as a std::string, the form MidiFileKind and MidiFileSeconds are called
// with.
std::string localPath(const QString &path)
{
    return nativepath::toNative(path).toStdString();
}

enum class FileKind { Midi, Archive, Other };

// Decided by the file's own name, so that a folder called "My.Midi" does not make every file
// in it a MIDI file.
FileKind kindByName(const QString &fileName)
{
    // Only the last path part is tested, upper-cased so any case matches. ".MID" may sit anywhere
    // in the name and is tested before ".ZIP", so "song.mid.zip" and "tune.midi" both count as
    // MIDI.
    const QString name = QFileInfo(fileName).fileName().toUpper();
    if (name.contains(QLatin1String(".MID")))
        return FileKind::Midi;
    if (name.contains(QLatin1String(".ZIP")))
        return FileKind::Archive;
    // RIFF MIDI files and karaoke files are MIDI files under other names.
    if (name.endsWith(QLatin1String(".RMI")) || name.endsWith(QLatin1String(".KAR")))
        return FileKind::Midi;
    return FileKind::Other;
}

// Counts an import while it runs, also when something throws.
class Depth
{
public:
    // The counter goes up on construction and back down in the destructor, also when an exception
    // leaves the scope, so m_depth returns to 0 after every import; copying is deleted so one
    // count is never undone twice.
    explicit Depth(int &depth) : m_depth(depth) { ++m_depth; }
    ~Depth() { --m_depth; }
    Depth(const Depth &) = delete;
    Depth &operator=(const Depth &) = delete;

private:
    int &m_depth;
};

} // namespace

QString storedText(const QString &path)
{
    const QByteArray bytes = nativepath::toNative(path);
    return shortstr::decode(bytes.constData(), int(bytes.size()));
}

QString ImportStatus::tooLarge(qint64 size)
{
    // The limit is shown in whole MiB by integer division of kMaxMemberSize.
    return QStringLiteral("File too large: %1 bytes (the limit is %2 MiB)")
        .arg(size)
        .arg(TZipReader::kMaxMemberSize / (1024 * 1024));
}

void SplitArtistName(const QString &text, QString &beforeComma, QString &afterComma)
{
    beforeComma.clear();
    afterComma.clear();
    // Example: "Smith, John" gives "Smith" and " John", with the blank kept; "Cher" gives only
    // "Cher"; a text of blanks gives nothing.
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(","))
        return;
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma < 0) {
        beforeComma = t;
        return;
    }
    beforeComma = t.left(comma);
    afterComma = t.mid(comma + 1);
}

QString deriveTitle(const QString &name)
{
    QString title = name.trimmed();
    // Only ".MID" is chopped: "my_song.Mid" becomes "my song", while "a_b.midi" becomes "a
    // b.midi".
    if (title.toUpper().endsWith(QLatin1String(".MID")))
        title.chop(4);
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    return title;
}

TImportPipeline::TImportPipeline(TDMM2 &dmm2, TCatList &categories, TZipOperations &zip,
                                 ImportHost &host, const QString &programFolder,
                                 const QString &tempZipsFolder)
    : m_dmm2(dmm2), m_categories(categories), m_zip(zip), m_host(host),
      m_programFolder(programFolder), m_tempZips(tempZipsFolder)
{
}

void TImportPipeline::applyArtist(const QString &artistName)
{
    // An empty name or a missing performer list leaves PendingArtistId as it was; otherwise the id
    // found or made for the split name is kept for the next stored title.
    if (artistName.isEmpty())
        return;
    TPerfList *performers = m_dmm2.performerList();
    if (!performers)
        return;
    QString last;
    QString first;
    SplitArtistName(artistName, last, first);
    PendingArtistId = performers->getOrCreate(first, last);
}

QString TImportPipeline::ImportFile(const QString &fileName, const QString &titleName,
                                    const QString &categoryName, const QString &artistName,
                                    const QString &origin, ImportMode mode,
                                    DuplicateCheck duplicates)
{
    // The scratch files serve one import at a time; an event pumped during an import must not
    // start another one over them.
    if (m_depth > 0)
        return ImportStatus::kImportRunning;
    // The guard stays for the whole call, so an event pumped by the archive window or a message
    // box sees m_depth above 0.
    Depth depth(m_depth);

    QString status;
    PendingOrigin = origin;
    PendingTitle = titleName;
    // Outside a silent import the category id keeps whatever value it last held.
    if (mode == ImportMode::Silent) {
        if (!categoryName.isEmpty())
            PendingCategoryId = m_categories.getOrCreate(categoryName);
        applyArtist(artistName);
    }
    switch (kindByName(fileName)) {
    case FileKind::Midi:
        // MIDI files get the artist in either mode, while archives get it only through the silent
        // branch above.
        applyArtist(artistName);
        AddMidiFile(fileName, mode, status, duplicates);
        break;
    case FileKind::Archive:
        status = importArchive(fileName, mode, duplicates);
        break;
    case FileKind::Other:
        // A file of no handled kind returns an empty status.
        break;
    }
    return status;
}

QString TImportPipeline::importArchive(const QString &fileName, ImportMode mode,
                                       DuplicateCheck duplicates)
{
    int members = 0;
    {
        TZipReader counter;
        if (counter.open(fileName))
            members = counter.count();
    }
    QString status;
    // Fewer than five members run under the hourglass alone; the listings and totals are
    // refreshed after either way.
    std::optional<QString> result;
    if (members >= 5) {
        // The flag is cleared before and after the window, so a Cancel from this run cannot stop
        // the next one.
        ArchiveCancelled = false;
        // Example: 5 members open the window, while 4 skip it; a host without the window answers
        // nullopt, and the members are then imported below.
        result = m_host.runArchiveWindow(
            {fileName, members, mode == ImportMode::Silent, duplicates == DuplicateCheck::On});
        ArchiveCancelled = false;
    }
    if (result) {
        status = *result;
    } else {
        m_host.setHourglass(true);
        ImportArchiveMembers(fileName, mode, status, duplicates);
        m_host.setHourglass(false);
    }
    m_host.refreshCategoryViews();
    return status;
}

void TImportPipeline::AddMidiFile(const QString &path, ImportMode mode, QString &status,
                                  DuplicateCheck duplicates)
{
    // Returning before the clear leaves status as the caller passed it.
    if (m_host.cancelFlag())
        return;
    status.clear();
    const bool silent = mode == ImportMode::Silent;

    // Read whole into memory and packed: a file over the limit is refused before it is read.
    if (const qint64 fileSize = nativepath::fileSize(path); fileSize > TZipReader::kMaxMemberSize) {
        status = ImportStatus::tooLarge(fileSize);
        if (!silent)
            m_host.showInformation(PendingOrigin + QStringLiteral(": ") + status);
        return;
    }
    std::int64_t size = 0;
    std::int32_t kind = -1;
    try {
        // MidiFileKind fills size. A throw maps to kind -1 and size 0, which then ends in
        // kInvalidFileSize; kind 0 means not MIDI.
        kind = MidiFileKind(localPath(path), size);
    } catch (const std::exception &) {
        kind = -1;
        size = 0;
    }
    if (kind == 0) {
        if (!silent) {
            m_host.showInformation(PendingOrigin + QStringLiteral(" is not a valid MIDI file.") +
                                   kCrLf + QStringLiteral("It will not be added to the database"));
            m_host.repaintMain();
        }
        status = path + QStringLiteral(" is not MIDI file, has ") + QString::number(size) +
                 QStringLiteral(" bytes");
        return;
    }
    if (size < 6) {
        status = ImportStatus::kInvalidFileSize;
        return;
    }

    int duration = 0;
    // Only kind 1 is timed; any other kind that gets this far is stored with duration 0.
    if (kind == 1) {
        // Preset to -1, so a cancel flag set here sends the file down the corrupted path below.
        duration = -1;
        if (!m_host.cancelFlag()) {
            try {
                duration = MidiFileSeconds(localPath(path));
            } catch (const std::exception &) {
                duration = -1;
            }
        }
    }
    // A silent import refuses an unreadable duration; an interactive Yes stores the title with
    // duration -1.
    if (duration == -1) {
        if (silent) {
            status = ImportStatus::kCorrupted;
            return;
        }
        m_host.beep();
        const QString question =
            QLatin1Char('"') + PendingTitle + QLatin1Char('"') +
            QStringLiteral(" is not in the right format and may be corrupted.") + kCrLf + kCrLf +
            QStringLiteral("Add it anyway?");
        if (m_host.askError(question) == ImportHost::Answer::No) {
            status = ImportStatus::kCorrupted;
            return;
        }
    }

    if (duplicates == DuplicateCheck::On && !m_host.cancelFlag()) {
        int key = 0;
        // Duplicates are found by origin, not by content. An interactive No returns with status
        // still empty from the clear above.
        if (m_dmm2.store().findByOrigin(PendingOrigin, key)) {
            if (silent) {
                status = ImportStatus::kDuplicate;
                return;
            }
            const ImportHost::Answer answer = m_host.askConfirmation(
                PendingOrigin + QStringLiteral(" already exists in database. Add it anyway?"));
            m_host.repaintMain();
            if (answer == ImportHost::Answer::No)
                return;
        }
    }

    // The title is derived only now, so the question above quoted it as given.
    PendingTitle = deriveTitle(PendingTitle);
    storeTitle(path, mode, duration, status);
}

void TImportPipeline::storeTitle(const QString &path, ImportMode mode, int duration,
                                 QString &status)
{
    const QString packed = packedScratchPath();
    // A cancel at this point ends with status OK and nothing stored.
    if (m_host.cancelFlag()) {
        status = ImportStatus::kOk;
        return;
    }
    bool packedOk = false;
    try {
        packedOk = PackTitleFile(path, packed);
    } catch (const ECopyFile &e) {
        // Only ECopyFile is caught here; its text becomes the pack error.
        m_packError = QString::fromStdString(e.what());
    }
    // The copy has served once packed (or not); a source that is the scratch file itself was
    // refused before anything was copied.
    if (path != scratchCopyPath())
        QFile::remove(scratchCopyPath());
    if (!packedOk) {
        QFile::remove(packed);
        // Copy failures are reported as they stand. Other failures are prefixed, for example "Not
        // packed: " plus "… does not exist".
        status = m_packError.startsWith(QLatin1String("Copyfile exception"))
                     ? m_packError
                     : ImportStatus::kNotPacked + m_packError;
        return;
    }
    int key = 0;
    QString cause;
    try {
        // The title is stamped with today's day count and takes the pending artist, category and
        // origin; a key of 0 means the append failed.
        key = m_dmm2.addTitle(packed, PendingTitle,
                              mode == ImportMode::Silent ? AppendMode::Quiet
                                                         : AppendMode::Interactive,
                              daycount::fromDateTime(QDateTime::currentDateTime()), duration,
                              PendingArtistId, PendingCategoryId, PendingOrigin);
        if (key == 0) {
            cause = m_dmm2.store().errorText();
            // A closed store is named before any error text, and an empty error text gets a
            // generic cause.
            if (!m_dmm2.store().isOpen())
                cause = QStringLiteral("the library is not open");
            else if (cause.isEmpty())
                cause = QStringLiteral("the title could not be written");
        }
    } catch (const std::exception &e) {
        key = 0;
        cause = QString::fromStdString(e.what());
    }
    // The packed scratch file is removed on success and on failure alike.
    QFile::remove(packed);
    if (key == 0) {
        status = ImportStatus::kNotAdded + cause;
        return;
    }
    m_lastAddedKey = key;
    status = ImportStatus::kOk;
}

bool TImportPipeline::PackTitleFile(const QString &source, const QString &packedPath)
{
    m_packError.clear();
    // A stale scratch copy is removed before copying, so a failed copy never packs an earlier
    // file.
    const QString temp = scratchCopyPath();
    if (QFile::exists(temp))
        QFile::remove(temp);
    if (!CopyWholeFile(source, temp))
        return false;
    if (!m_zip.ZipTitleFile(temp, packedPath)) {
        // The packer's own error text is preferred; an empty one gets a message naming the target.
        m_packError = m_zip.AZ1().errorString();
        if (m_packError.isEmpty())
            m_packError = QStringLiteral("the packed title could not be written to ") + packedPath;
        return false;
    }
    return true;
}

bool TImportPipeline::CopyWholeFile(const QString &source, const QString &target)
{
    // A negative size means the source is missing; this is checked before the same-path throw.
    if (nativepath::fileSize(source) < 0) {
        m_packError = source + QStringLiteral(" does not exist");
        return false;
    }
    if (source == target)
        throw ECopyFile("Target is same as source for copying " + source.toStdString());
    // Opened by its bytes: the name need not be UTF-8.
    QFile in;
    // The raw descriptor is handed to QFile with AutoCloseHandle so QFile closes it; when QFile
    // cannot take it, it is closed here.
    const int fd = ::open(nativepath::toNative(source).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    if (fd >= 0 && in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        bytes = in.readAll();
    else if (fd >= 0)
        ::close(fd);
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        m_packError = QStringLiteral("Copyfile exception1: ") +
                      (in.isOpen() ? in.errorString() : QString::fromLocal8Bit(strerror(errno)));
        m_host.showError(m_packError);
        return false;
    }
    QFile out(target);
    // A copy that cannot be written whole is removed, so no part of it is ever packed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush()) {
        m_packError = QStringLiteral("Copyfile exception2: ") + out.errorString();
        out.close();
        QFile::remove(target);
        m_host.showError(m_packError);
        return false;
    }
    // Closing flushes again and can still fail, so the error is checked once more after close.
    out.close();
    if (out.error() != QFileDevice::NoError) {
        m_packError = QStringLiteral("Copyfile exception2: ") + out.errorString();
        QFile::remove(target);
        m_host.showError(m_packError);
        return false;
    }
    return true;
}

void TImportPipeline::ImportArchiveMembers(const QString &archivePath, ImportMode, QString &status,
                                           DuplicateCheck duplicates)
{
    // The mode parameter is unused: every member is added with ImportMode::Silent.
    status.clear();
    if (!nativepath::isFile(archivePath)) {
        status = ImportStatus::kNoArchive;
        return;
    }
    TZipReader &reader = m_zip.AUZ1();
    if (!reader.open(archivePath)) {
        status = ImportStatus::kErrorDecompressing;
        return;
    }
    if (reader.count() == 0) {
        reader.close();
        status = ImportStatus::kEmptyArchive;
        return;
    }
    // mkpath also succeeds when the folder already exists.
    const QString folder = archiveFolder();
    QDir().mkpath(folder);
    const int count = reader.count();
    if (m_host.archiveWindowVisible()) {
        m_host.setArchiveExtractCaption(QStringLiteral(" Extracting ") + QString::number(count) +
                                        QStringLiteral(" files from archive "));
        m_host.repaintMain();
    }

    reader.setBaseFolder(folder);
    QList<TZipExtracted> extracted;
    bool extractedOk = true;
    try {
        extracted = reader.extractAll();
        // An aborted extraction leaves status empty, while a throw sets kErrorDecompressing;
        // either way no member is imported, but the cleanup below still runs.
        extractedOk = !reader.wasAborted();
    } catch (const std::exception &) {
        status = ImportStatus::kErrorDecompressing;
        extractedOk = false;
    }
    reader.close();

    // The archive's origin is kept so each member can be recorded as "name+" followed by it, then
    // restored afterwards.
    const QString saved = PendingOrigin;
    if (extractedOk) {
        int done = 0;
        for (const TZipExtracted &member : extracted) {
            if (m_host.cancelFlag() || ArchiveCancelled)
                break;
            QString memberStatus;
            if (member.ok()) {
                // Two members with one bare name were written under distinct names; each is
                // titled and found again by the name it was written under.
                const QString name = QFileInfo(member.path).fileName();
                PendingTitle = name;
                PendingOrigin = name + QLatin1Char('+') + saved;
                AddMidiFile(folder + QLatin1Char('/') + name, ImportMode::Silent, memberStatus,
                            duplicates);
                QFile::remove(member.path);
            } else {
                memberStatus = member.error;
            }
            // Only the first failure is kept: status becomes "OK decompressing but " plus that
            // member's status. A member left with an empty status by a cancel also counts as
            // failed.
            if (memberStatus != ImportStatus::kOk &&
                !status.startsWith(ImportStatus::kMemberFailed))
                status = ImportStatus::kMemberFailed + memberStatus;
            // done counts failed members too, so the window's progress covers every member tried.
            ++done;
            if (m_host.archiveWindowVisible())
                m_host.setArchiveMembersDone(done);
        }
        // Every member went in: the archive's import is as good as a single file's. A stop
        // before the last member leaves the status empty, so it never reads as success.
        if (status.isEmpty() && done == extracted.size())
            status = ImportStatus::kOk;
    }

    // With the cancel flag set, PendingOrigin keeps the last member's origin.
    if (!m_host.cancelFlag())
        PendingOrigin = saved;
    // The extracted members are scratch files: they go also when the import was cancelled.
    for (const TZipExtracted &member : extracted) {
        if (!member.path.isEmpty())
            QFile::remove(member.path);
    }
    QDir dir(folder);
    // Leftover .zip and .mid files are removed so rmdir can delete the folder; rmdir only removes
    // an empty folder, so any other file keeps it.
    for (const QString &left :
         dir.entryList({QStringLiteral("*.zip"), QStringLiteral("*.mid")}, QDir::Files))
        dir.remove(left);
    QDir().rmdir(folder);
}
