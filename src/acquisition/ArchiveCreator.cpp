/*
 * Exports chosen library titles as "*.mid" files into a scratch folder and writes them into one
 * ZIP archive through TZipOperations. Then it turns the writer's report into one outcome and
 * message for the host. RunGuard keeps the creator marked as running and the host busy for the
 * whole run, and removes every exported scratch file on each way out. archiveMemberName keeps
 * member names unique within one run, ignoring case.
 */
#include "acquisition/ArchiveCreator.h"

#include "store/MyDB.h"
#include "zip/SafeFileName.h"
#include "zip/ZipOperations.h"

#include <QFile>

namespace {

// Message lines are separated with CR LF.
const QString kCrLf = QStringLiteral("\r\n");
// Titles named in a message at most; the rest are counted.
constexpr int kNamedInMessage = 10;

// Empty when no duplicates were reported, so the messages add nothing in that case.
QString duplicatesLine(int count)
{
    return count > 0 ? kCrLf + kCrLf + QStringLiteral("   ") + QString::number(count) +
                           QStringLiteral(" duplicates were ignored")
                     : QString();
}

QString titleList(const QStringList &lines)
{
    // For example, 13 lines give the first 10 named and then "... and 3 more".
    QString text;
    for (int i = 0; i < lines.size() && i < kNamedInMessage; ++i)
        text += kCrLf + QStringLiteral("   ") + lines[i];
    if (lines.size() > kNamedInMessage)
        text += kCrLf + QStringLiteral("   ... and ") +
                QString::number(lines.size() - kNamedInMessage) + QStringLiteral(" more");
    return text;
}

// Clears the busy state and removes the scratch files however the run ends.
class RunGuard
{
public:
    // It holds references, so files appended to the scratch list after construction are still
    // removed by the destructor.
    RunGuard(ArchiveHost &host, bool &running, QStringList &scratch)
        : m_host(host), m_running(running), m_scratch(scratch)
    {
        m_running = true;
        m_host.setBusy(true);
    }
    ~RunGuard()
    {
        for (const QString &file : m_scratch)
            QFile::remove(file);
        m_host.setBusy(false);
        m_running = false;
    }
    // Copying is deleted because a copy would remove the files and clear the busy state a second
    // time.
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    ArchiveHost &m_host;
    bool &m_running;
    QStringList &m_scratch;
};

} // namespace

QString archiveMemberName(const QString &title, qint32 key, QSet<QString> &used)
{
    const QString base = safeFileName(title);
    QString name = base + QStringLiteral(".mid");
    // Names are compared and stored in lower case. For example, title "Song" with key 7 gives
    // "Song.mid", or "Song (7).mid" when that is taken, then "Song (7-2).mid", "Song (7-3).mid"
    // and so on.
    if (used.contains(name.toLower())) {
        const QString withKey = base + QStringLiteral(" (") + QString::number(key);
        name = withKey + QStringLiteral(").mid");
        // Only a title that is itself named "name (key)" can take that name first.
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = withKey + QLatin1Char('-') + QString::number(n) + QStringLiteral(").mid");
    }
    used.insert(name.toLower());
    return name;
}

TArchiveCreator::TArchiveCreator(TMyDB &store, TZipOperations &zip, ArchiveHost &host,
                                 const QString &trashFolder)
    : m_store(store), m_zip(zip), m_host(host), m_trash(trashFolder)
{
}

TArchiveOutcome TArchiveCreator::CreateArchive(const QString &archiveName, const QStringList &keys)
{
    TArchiveOutcome outcome;
    // A call while a run is in progress returns the default outcome, Stopped with no message, and
    // shows nothing.
    if (m_running)
        return outcome;
    QStringList files;
    // Declared after `files`, so the guard is destroyed first and still finds the list alive when
    // it removes the scratch files.
    RunGuard guard(m_host, m_running, files);

    QSet<QString> used;
    QSet<qint32> seen;
    for (int i = 0; i < keys.size(); ++i) {
        m_host.setPrepared(i + 1);
        m_host.pumpMessages();
        // A stop while preparing returns Stopped without showing a message; the guard removes the
        // files exported so far.
        if (m_host.stopRequested())
            return outcome;
        bool number = false;
        const qint32 key = keys[i].trimmed().toInt(&number);
        TitleRec rec;
        // Non-numeric, repeated, unknown and non-live keys are skipped silently and do not appear
        // in notArchived.
        if (!number || seen.contains(key) || !m_store.getRecord(key, rec) || !rec.live)
            continue;
        seen.insert(key);
        const QString file = m_trash + archiveMemberName(rec.title, key, used);
        if (!m_store.exportTitle(key, file, ExportForm::Plain)) {
            outcome.notArchived << rec.title.trimmed() +
                                       QStringLiteral(": could not be taken out of the library");
            continue;
        }
        files << file;
        m_host.pumpMessages();
    }

    bool written = false;
    // An exception from the writer counts the same as a failed write.
    try {
        written = m_zip.ZipFileList(files, archiveName);
    } catch (const std::exception &) {
        written = false;
    }
    // The report is read whatever the result, so partial counts and failures reach the outcome
    // even when nothing was written.
    const TZipListReport &report = m_zip.lastListReport();
    outcome.added = report.added;
    outcome.alreadyPresent = report.alreadyPresent;
    outcome.notArchived += report.failed;

    // A failed write counts as cancelled when the writer was aborted or the host asked to stop. A
    // successful write is never reported as cancelled.
    if (!written && (m_zip.AZ1().wasAborted() || m_host.stopRequested())) {
        outcome.kind = TArchiveOutcome::Kind::Cancelled;
        outcome.type = MessageType::Warning;
        outcome.message = ArchiveText::kCancelled;
    } else if (!written) {
        outcome.kind = TArchiveOutcome::Kind::Failed;
        outcome.type = MessageType::Error;
        outcome.message = ArchiveText::kFailed;
        // The failure message names the titles that failed but carries no duplicates count.
        if (!outcome.notArchived.isEmpty())
            outcome.message += kCrLf + titleList(outcome.notArchived);
    } else if (!outcome.notArchived.isEmpty()) {
        outcome.kind = TArchiveOutcome::Kind::Partial;
        outcome.type = MessageType::Warning;
        outcome.message = QStringLiteral("Archiving completed, but ") +
                          QString::number(outcome.notArchived.size()) +
                          QStringLiteral(" title(s) could not be archived:") +
                          titleList(outcome.notArchived) + duplicatesLine(outcome.alreadyPresent);
    } else {
        outcome.kind = TArchiveOutcome::Kind::Completed;
        outcome.type = MessageType::Information;
        outcome.message = ArchiveText::kCompleted + duplicatesLine(outcome.alreadyPresent);
    }
    // Every path that gets this far shows exactly one message.
    m_host.showResult(outcome.type, outcome.message);
    return outcome;
}
