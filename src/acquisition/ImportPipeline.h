#pragma once

#include "acquisition/ImportHost.h"

#include <QString>
#include <stdexcept>

class TCatList;
class TDMM2;
class TZipOperations;

enum class ImportMode { Interactive, Silent };
enum class DuplicateCheck { Off, On };

// Raised by CopyWholeFile when asked to copy a file onto itself.
class ECopyFile : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace ImportStatus {
inline const QString kOk = QStringLiteral("OK");
inline const QString kInvalidFileSize = QStringLiteral("Invalid file size");
inline const QString kCorrupted = QStringLiteral("Corrupted MIDI file");
inline const QString kDuplicate = QStringLiteral("Duplicate");
inline const QString kNoArchive = QStringLiteral("No archive found");
inline const QString kEmptyArchive = QStringLiteral("Empty archive");
inline const QString kErrorDecompressing = QStringLiteral("Error decompressing");
inline const QString kMemberFailed = QStringLiteral("OK decompressing but ");
inline const QString kNotAdded = QStringLiteral("Not added to the database: ");
inline const QString kNotPacked = QStringLiteral("Not packed: ");
inline const QString kImportRunning = QStringLiteral("Another import is running");
// A title no packed archive could hold: the same limit as for archive members and the check.
QString tooLarge(qint64 size);
} // namespace ImportStatus

// The last name before the first comma, the first name(s) after it; nothing for an empty text
// or a lone ",". The parts are not trimmed.
void SplitArtistName(const QString &text, QString &beforeComma, QString &afterComma);

// A path (as nativepath keeps it) as the library stores and finds it: its bytes read as stored
// strings are, UTF-8 or else Windows-1252, so the same file always gives the same origin.
QString storedText(const QString &path);

// The title a file name becomes: trimmed, one trailing ".MID" (any case) removed, "_" to blanks.
QString deriveTitle(const QString &name);

// Every file that enters the library passes through here: it is tested, measured, packed into
// a one-member archive and appended to the title store with the pending title, origin, category
// and artist. Archives are unpacked into the ForTempZips scratch folder and each member goes
// through the same single-file step. A silent import never asks; its outcome is the status text.
//
// The library pieces and the host are borrowed and must outlive the pipeline. The pipeline owns
// the scratch files "AAATune.TTT" and "AAATune.Zzz" in the TempZips folder, and removes them
// when the step that made them ends, whatever its outcome; imports therefore do not nest: an
// import asked for while one runs (from an event pumped meanwhile) is refused.
class TImportPipeline
{
public:
    // programFolder and tempZipsFolder end with '/'.
    TImportPipeline(TDMM2 &dmm2, TCatList &categories, TZipOperations &zip, ImportHost &host,
                    const QString &programFolder, const QString &tempZipsFolder);

    QString PendingTitle;
    QString PendingOrigin;
    qint32 PendingCategoryId = 0;
    qint32 PendingArtistId = 0;
    // Set by the archive window's Cancel: the member loop stops before the next member.
    bool ArchiveCancelled = false;

    // Imports a MIDI file, a RIFF MIDI file (".rmi", ".kar") or a ZIP archive. A silent import
    // puts a non-empty category name and artist name ("Last, First") into the pending fields
    // first. Answers the status: empty when the file is of no kind handled here.
    QString ImportFile(const QString &fileName, const QString &titleName,
                       const QString &categoryName, const QString &artistName,
                       const QString &origin, ImportMode mode, DuplicateCheck duplicates);
    // The single-file step. Leaves status untouched when the cancel flag is set on entry.
    void AddMidiFile(const QString &path, ImportMode mode, QString &status,
                     DuplicateCheck duplicates);
    // Imports every member of an archive, always silently.
    void ImportArchiveMembers(const QString &archivePath, ImportMode mode, QString &status,
                              DuplicateCheck duplicates);
    // Copies source into TempZips as "AAATune.TTT" and packs that into packedPath. On failure
    // lastPackError() tells why.
    bool PackTitleFile(const QString &source, const QString &packedPath);
    // False (after an error message) when the source is missing or cannot be read or written.
    bool CopyWholeFile(const QString &source, const QString &target);

    // The key of the title the last successful single-file step stored; 0 before any.
    qint32 lastAddedKey() const { return m_lastAddedKey; }
    QString lastPackError() const { return m_packError; }
    bool isRunning() const { return m_depth > 0; }

    QString scratchCopyPath() const { return m_tempZips + QStringLiteral("AAATune.TTT"); }
    QString packedScratchPath() const { return m_tempZips + QStringLiteral("AAATune.Zzz"); }
    QString archiveFolder() const { return m_programFolder + QStringLiteral("ForTempZips"); }

private:
    void applyArtist(const QString &artistName);
    QString importArchive(const QString &fileName, ImportMode mode, DuplicateCheck duplicates);
    void storeTitle(const QString &path, ImportMode mode, int duration, QString &status);

    TDMM2 &m_dmm2;
    TCatList &m_categories;
    TZipOperations &m_zip;
    ImportHost &m_host;
    QString m_programFolder;
    QString m_tempZips;
    QString m_packError;
    qint32 m_lastAddedKey = 0;
    int m_depth = 0;
};
