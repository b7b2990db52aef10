/*
 * Runs the program's archive tasks on one writer and one reader, routing both progress callbacks
 * through the sink so each drives its own window's bar and can be cancelled. Packing a title
 * writes one file into a fresh archive, and unpacking extracts the single member. A file list is
 * added to an archive and counted in m_listReport, which each list call resets.
 */
#include "zip/ZipOperations.h"

#include <QFile>
#include <QFileInfo>

TZipOperations::TZipOperations(TZipProgressSink &sink) : m_sink(sink)
{
    // The handlers capture this, so they call into this object for as long as the writer and
    // reader hold them.
    m_writer.setProgressHandler(
        [this](int percent, bool &abort) { AZ1ArchiveProgress(percent, abort); });
    m_reader.setProgressHandler(
        [this](int percent, bool &abort) { AUZ1ArchiveProgress(percent, abort); });
}

bool TZipOperations::ZipTitleFile(const QString &source, const QString &packedPath)
{
    // Removed first so the archive holds only this source, not members of an earlier one.
    QFile::remove(packedPath);
    const QFileInfo info(source);
    m_writer.setBaseFolder(info.absolutePath());
    if (!m_writer.open(packedPath))
        return false;
    const bool added = m_writer.add(info.fileName()) == TZipAddResult::Added;
    const bool written = m_writer.close();
    if (added && written)
        return true;
    // A failed add or close leaves no packed file behind.
    QFile::remove(packedPath);
    return false;
}

bool TZipOperations::UnzipTitleFile(const QString &packedPath, const QString &destinationFolder,
                                    QString &extractedPath)
{
    extractedPath.clear();
    const QFileInfo info(packedPath);
    // Caught before open so the user hears a beep and gets this message rather than libzip's.
    if (info.isFile() && info.size() == 0) {
        m_sink.showError(QStringLiteral("0 bytes in archive!"), TZipProgressSink::Sound::Beep);
        return false;
    }
    if (!m_reader.open(packedPath)) {
        m_sink.showError(m_reader.errorString(), TZipProgressSink::Sound::None);
        return false;
    }
    if (m_reader.count() != 1) {
        m_sink.showError(
            QStringLiteral("Valid archive format but %1 files in archive").arg(m_reader.count()),
            TZipProgressSink::Sound::None);
        m_reader.close();
        return true;
    }
    m_reader.setBaseFolder(destinationFolder);
    // The reader is closed before the result is looked at, so no archive stays open on any path.
    const TZipExtracted member = m_reader.extract(m_reader.name(0));
    m_reader.close();
    if (!member.ok()) {
        m_sink.showError(member.error, TZipProgressSink::Sound::None);
        return false;
    }
    extractedPath = member.path;
    return true;
}

bool TZipOperations::ZipFileList(const QStringList &files, const QString &archiveName)
{
    m_listReport = {};
    if (files.isEmpty())
        return false;
    if (m_sink.isWindowVisible(TZipProgressSink::Window::CreateArchive))
        m_sink.startPercentBar(TZipProgressSink::Window::CreateArchive);
    // Example: "Songs.Zip" and "a.zipped" are kept, while "songs" becomes "songs.zip".
    const QString path = archiveName.toUpper().contains(QLatin1String(".ZIP"))
                             ? archiveName
                             : archiveName + QLatin1String(".zip");
    m_writer.setBaseFolder({});
    if (!m_writer.open(path)) {
        m_listReport.failed.append(m_writer.errorString());
        return false;
    }
    for (const QString &file : files) {
        switch (m_writer.add(file)) {
        case TZipAddResult::Added:
            ++m_listReport.added;
            break;
        case TZipAddResult::AlreadyPresent:
            ++m_listReport.alreadyPresent;
            break;
        case TZipAddResult::Failed:
            m_listReport.failed.append(m_writer.errorString());
            break;
        }
    }
    if (!m_writer.close()) {
        m_listReport.failed.append(m_writer.errorString());
        return false;
    }
    return QFileInfo(path).isFile();
}

void TZipOperations::AZ1ArchiveProgress(int percent, bool &abort)
{
    archiveProgress(TZipProgressSink::Window::CreateArchive, percent, abort);
}

void TZipOperations::AUZ1ArchiveProgress(int percent, bool &abort)
{
    archiveProgress(TZipProgressSink::Window::Archive, percent, abort);
}

void TZipOperations::archiveProgress(TZipProgressSink::Window window, int percent, bool &abort)
{
    // Events are pumped first so a click on Cancel is seen; a window's own flag counts only while
    // that window is visible.
    m_sink.pumpMessages();
    const bool visible = m_sink.isWindowVisible(window);
    if (m_sink.cancelFlag() || (visible && m_sink.isWindowCancelled(window)))
        abort = true;
    if (visible)
        m_sink.setPercent(window, percent);
}
