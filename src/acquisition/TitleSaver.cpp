/*
 * Saves library titles to disk, one save dialog per title, either as a MIDI file or as a MIDI file
 * plus a ZIP file holding it. SaveTitlesToDisk walks the keys, passes over keys that are not live
 * records, asks the host for a path, and turns the confirmed name into targets with saveTargets.
 * It then asks before replacing the other existing target and calls writeTitleFiles. A Running
 * guard holds m_running true for the whole run, so a second call made meanwhile (for example from
 * events handled while a dialog is open) answers an empty report. Write failures are collected and
 * shown in one message at the end.
 */
#include "acquisition/TitleSaver.h"

#include "store/MyDB.h"
#include "zip/SafeFileName.h"
#include "zip/ZipOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Skips in a row before the first question, and then between later questions.
constexpr int kFirstQuestionAfter = 3;
constexpr int kNextQuestionAfter = 5;

// The match ignores case: "Tune.ZIP" with ".zip" gives "Tune".
QString withoutSuffix(const QString &path, QLatin1String suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path.chopped(suffix.size()) : path;
}

// Clears the flag on every way out of the scope, exceptions included.
class Running
{
public:
    explicit Running(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Running() { m_flag = false; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    bool &m_flag;
};

} // namespace

TSaveTargets saveTargets(const QString &confirmed, SaveFilter filter)
{
    const QLatin1String mid(".mid");
    if (filter == SaveFilter::Midi)
        return {confirmed.endsWith(mid, Qt::CaseInsensitive) ? confirmed : confirmed + mid, {}};
    // "Tune.mid.zip", "Tune.zip", "Tune.mid" and "Tune" all give the base "Tune", and so the
    // targets "Tune.mid" and "Tune.zip".
    const QString base = withoutSuffix(withoutSuffix(confirmed, QLatin1String(".zip")), mid);
    return {base + mid, base + QStringLiteral(".zip")};
}

QString writeTitleFiles(TMyDB &store, TZipOperations &zip, const QString &scratchFolder, qint32 key,
                        const TSaveTargets &targets)
{
    // The export goes to a fixed scratch name, which is removed whether reading it worked or not.
    const QString scratch = scratchFolder + QStringLiteral("ForSave.mid");
    QByteArray bytes;
    bool exported = store.exportTitle(key, scratch, ExportForm::Plain);
    if (exported) {
        QFile in(scratch);
        exported = in.open(QIODevice::ReadOnly);
        if (exported)
            bytes = in.readAll();
        // A read error after a successful open also counts as a failed export.
        exported = exported && in.error() == QFileDevice::NoError;
    }
    QFile::remove(scratch);
    if (!exported)
        return QStringLiteral("could not be taken out of the library");

    QSaveFile out(targets.midi);
    // QSaveFile writes to a temporary file and replaces targets.midi only on commit, so a failed
    // or short write leaves any old file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QStringLiteral("could not be written to ") + targets.midi + QStringLiteral(" (") +
               out.errorString() + QLatin1Char(')');
    if (targets.zip.isEmpty())
        return {};
    // A failed packing removes both files, including the MIDI file just committed.
    if (!zip.ZipTitleFile(targets.midi, targets.zip)) {
        QFile::remove(targets.midi);
        QFile::remove(targets.zip);
        return QStringLiteral("could not be packed into ") + targets.zip;
    }
    return {};
}

TTitleSaver::TTitleSaver(TMyDB &store, TZipOperations &zip, TitleSaveHost &host,
                         const QString &scratchFolder)
    : m_store(store), m_zip(zip), m_host(host), m_scratch(scratchFolder)
{
}

TSaveReport TTitleSaver::SaveTitlesToDisk(const QStringList &keys)
{
    TSaveReport report;
    if (m_running || keys.isEmpty())
        return report;
    Running running(m_running);
    m_host.repaintMain();

    // Skipped since the last save or the last question, and whether that was a question.
    int skippedInRow = 0;
    bool asked = false;
    for (int i = 0; i < keys.size(); ++i) {
        bool number = false;
        // Keys are text; " 42 " is trimmed and parses to 42.
        const qint32 key = keys[i].trimmed().toInt(&number);
        TitleRec rec;
        // Keys passed over here are not counted as skipped and do not change the skip run.
        if (!number || !m_store.getRecord(key, rec) || !rec.live)
            continue;
        const QString name = safeFileName(rec.title);
        const std::optional<SaveChoice> choice =
            m_host.askSavePath(name, QStringLiteral("Save ") + name + QStringLiteral(" to..."));
        if (choice) {
            const TSaveTargets targets = saveTargets(choice->path, choice->filter);
            bool agreed = true;
            // The dialog already confirmed its own path, so only the other target is asked about;
            // after the first No, nothing more is asked. With "Tune.zip" confirmed, only an
            // existing "Tune.mid" is asked about.
            for (const QString &path : {targets.midi, targets.zip}) {
                if (agreed && !path.isEmpty() && path != choice->path && QFileInfo::exists(path))
                    agreed = m_host.askReplace(path);
            }
            if (agreed) {
                // Any save attempt, even one that fails, ends the skip run and brings the next
                // question back to 3 skips away.
                skippedInRow = 0;
                asked = false;
                m_host.setHourglass(true);
                const QString why = writeTitleFiles(m_store, m_zip, m_scratch, key, targets);
                m_host.setHourglass(false);
                if (!why.isEmpty())
                    report.failures << rec.title.trimmed() + QStringLiteral(": ") + why;
                else
                    report.written << targets.midi << targets.zip;
                // With the MIDI filter an empty zip path was appended; removing it leaves only
                // real files.
                report.written.removeAll(QString());
                continue;
            }
        }
        ++report.skipped;
        ++skippedInRow;
        // For example, a question comes after 3 skips and then after 5 more. No question is asked
        // when the skip is the last key.
        if (skippedInRow == (asked ? kNextQuestionAfter : kFirstQuestionAfter) &&
            i + 1 < keys.size()) {
            const QString question = QStringLiteral("You have not saved the last ") +
                                     QString::number(skippedInRow) +
                                     QStringLiteral(" MIDI files.") + kCrLf +
                                     QStringLiteral("        Do you wish to continue?");
            report.questions << question;
            skippedInRow = 0;
            asked = true;
            // A No ends the loop; the remaining keys are neither shown nor counted.
            if (!m_host.askContinue(question)) {
                report.stoppedByUser = true;
                break;
            }
        }
    }

    if (!report.failures.isEmpty()) {
        QString text = QString::number(report.failures.size()) +
                       QStringLiteral(" title(s) could not be saved:");
        for (const QString &line : report.failures)
            text += kCrLf + QStringLiteral("   ") + line;
        m_host.showError(text);
    }
    return report;
}
