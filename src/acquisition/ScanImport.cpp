/*
 * Imports a batch of found files one at a time through the import pipeline and answers how much
 * the store's live title count grew. run works on its own copy of the job: it sorts the files,
 * reports their count, then for Pending jobs resolves the category and artist once into the
 * pipeline's pending ids. EveryFile jobs instead hand the category and artist text to each
 * ImportFile call. Before each call the file's title and origin are also put into the pipeline's
 * pending fields. An exception from one file is passed to the error callback and the loop goes on.
 */
#include "acquisition/ScanImport.h"

#include "lists/CatList.h"
#include "lists/DMM2.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

TScanImport::TScanImport(TImportPipeline &pipeline, TCatList &categories, TDMM2 &dmm2)
    : m_pipeline(pipeline), m_categories(categories), m_dmm2(dmm2)
{
}

int TScanImport::run(ScanImportJob job, const bool &stop, const Callbacks &callbacks)
{
    // Only the copy in job is sorted. QString ordering compares UTF-16 code units, so "B.mid"
    // sorts before "a.mid".
    std::sort(job.files.begin(), job.files.end());
    if (callbacks.started)
        callbacks.started(int(job.files.size()));
    // The artist text is "last,first", or only the last name when no first name is given; "Bach"
    // and "Johann" give "Bach,Johann".
    QString artist = job.lastName;
    if (!job.firstName.isEmpty())
        artist += QLatin1Char(',') + job.firstName;
    if (job.names == ScanImportJob::Names::Pending) {
        m_pipeline.PendingCategoryId = m_categories.getOrCreate(job.categoryName);
        // The artist id is set only when the store has a performer list; otherwise PendingArtistId
        // keeps its earlier value.
        if (TPerfList *performers = m_dmm2.performerList())
            m_pipeline.PendingArtistId = performers->getOrCreate(job.firstName, job.lastName);
    }
    // Pending jobs pass both the category and the artist empty, since the pending ids already
    // carry them.
    const QString category =
        job.names == ScanImportJob::Names::EveryFile ? job.categoryName : QString();
    if (job.names == ScanImportJob::Names::Pending)
        artist.clear();

    const int liveBefore = m_dmm2.store().liveCount();
    for (int i = 0; i < job.files.size(); ++i) {
        // pump runs before the stop check, so a stop raised by events handled inside it takes
        // effect before the next file.
        if (callbacks.pump)
            callbacks.pump();
        if (stop)
            break;
        const QString &path = job.files[i];
        QString name = storedText(QFileInfo(path).fileName());
        // "song.v2.mid" gives "song"; a name with no dot makes indexOf answer -1, and left(-1)
        // keeps the whole name.
        if (job.title == ScanImportJob::Title::BeforeFirstDot)
            name = name.left(name.indexOf(QLatin1Char('.')));
        m_pipeline.PendingTitle = name;
        // The origin is the path as the library stores and finds it.
        const QString origin = storedText(path);
        m_pipeline.PendingOrigin = origin;
        QString status;
        // When ImportFile throws, status stays empty and fileDone still gets called with it.
        try {
            status = m_pipeline.ImportFile(path, name, category, artist, origin, ImportMode::Silent,
                                           job.duplicates);
        } catch (const std::exception &e) {
            if (callbacks.error)
                callbacks.error(QString::fromLocal8Bit(e.what()) + QStringLiteral(" at i = ") +
                                QString::number(i) + QStringLiteral(" file ") + path);
        }
        if (callbacks.fileDone)
            callbacks.fileDone(i, path, status);
    }
    // Files the pipeline refused or did not add leave the live count unchanged, so they add
    // nothing here.
    return m_dmm2.store().liveCount() - liveBefore;
}
