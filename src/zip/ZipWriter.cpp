/*
 * Builds ZIP archives through libzip. open() opens or creates the archive and resets the
 * per-archive state. add() checks that one file exists and is not already a member under a
 * case-insensitive name, then queues it under its bare name. close() registers the progress and
 * cancel callbacks before zip_close writes everything. fail() stores the message that
 * errorString() returns. m_aborted is shared by the cancel callback and the close() code, and
 * m_lastPercent limits progress reports to one per whole percent.
 */
#include "zip/ZipWriter.h"
#include "zip/ZipNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {

// Applied by zip_set_file_compression to every member add() stores.
constexpr zip_uint32_t kDeflateLevel = 9;

} // namespace

bool TZipWriter::open(const QString &archivePath)
{
    // An archive still open is written out first; the per-archive fields below are reset after
    // that close.
    if (m_zip)
        close();
    m_error.clear();
    m_aborted = false;
    m_added = 0;
    m_archivePath = archivePath;
    int code = 0;
    // ZIP_CREATE opens an existing archive for adding or starts a new one; on failure libzip
    // leaves its error code in code, which becomes the message.
    m_zip.reset(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE, &code));
    if (m_zip)
        return true;
    m_error = archivePath + QLatin1String(": ") + zipErrorText(code);
    return false;
}

TZipAddResult TZipWriter::fail(const QString &why)
{
    m_error = why;
    return TZipAddResult::Failed;
}

TZipAddResult TZipWriter::add(const QString &fileName)
{
    if (!m_zip)
        return fail(QStringLiteral("No archive is open for writing"));
    const QString bare = zipBareName(fileName);
    if (bare.isEmpty())
        return fail(fileName + QLatin1String(" is not a file name"));
    const QString path = m_baseFolder.isEmpty() ? fileName : QDir(m_baseFolder).filePath(fileName);
    if (!QFileInfo(path).isFile())
        return fail(path + QLatin1String(": no such file"));
    const QByteArray name = bare.toUtf8();
    zip_t *archive = m_zip.get();
    // The lookup ignores case, so "TUNE.MID" finds "tune.mid"; the existing member is kept and
    // m_added is not counted.
    if (zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE) >= 0)
        return TZipAddResult::AlreadyPresent;
    zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, 0);
    if (!source)
        return fail(path + QLatin1String(": ") + zipErrorText(archive));
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(path + QLatin1String(": ") + zipErrorText(archive));
    }
    // If deflate cannot be set, the entry just added is deleted again; its error text is read
    // before zip_delete runs.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0) {
        const QString why = zipErrorText(archive);
        zip_delete(archive, zip_uint64_t(index));
        return fail(path + QLatin1String(": ") + why);
    }
    ++m_added;
    return TZipAddResult::Added;
}

void TZipWriter::progressThunk(zip_t *, double done, void *self)
{
    auto *writer = static_cast<TZipWriter *>(self);
    // done 0.004 gives 0 and 0.999 gives 99; the handler hears only when the whole percent
    // changes.
    const int percent = qBound(0, int(done * 100.0), 100);
    if (percent == writer->m_lastPercent || !writer->m_progress)
        return;
    writer->m_lastPercent = percent;
    writer->m_progress(percent, writer->m_aborted);
}

int TZipWriter::cancelThunk(zip_t *, void *self)
{
    // A nonzero return tells libzip to stop zip_close, so m_aborted turning true during the write
    // cancels it.
    return static_cast<TZipWriter *>(self)->m_aborted ? 1 : 0;
}

bool TZipWriter::close()
{
    if (!m_zip)
        return true;
    // Moving the handle out marks the writer closed whatever zip_close returns.
    TZipHandle archive = std::move(m_zip);
    m_aborted = false;
    // -1 lets the first report, even at 0 percent, reach the handler.
    m_lastPercent = -1;
    // The 0.01 precision asks for reports about every percent; both callbacks get this writer as
    // their state.
    zip_register_progress_callback_with_state(archive.get(), 0.01, &TZipWriter::progressThunk,
                                              nullptr, this);
    zip_register_cancel_callback_with_state(archive.get(), &TZipWriter::cancelThunk, nullptr, this);
    if (zip_close(archive.get()) == 0) {
        archive.release(); // zip_close freed it
        return true;
    }
    // libzip did not free the handle on failure, so its error text can still be read.
    m_error = m_aborted ? QStringLiteral("Writing %1 was cancelled").arg(m_archivePath)
                        : m_archivePath + QLatin1String(": ") + zipErrorText(archive.get());
    return false;
}
