/*
 * Supplies the test doubles and helpers shared by the store tests. RecordingViews and
 * RecordingFeedback turn each callback into a text line or a stored value, so a test can compare a
 * whole call sequence at once. The free functions write and read files, make deterministic archive
 * bytes and sample records, append titles through the store, read back every live archive via
 * extractData, and run a Python script on store files.
 */
#include "DbTestSupport.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString modeText(AppendMode mode)
{
    // Any mode other than Quiet is written as "interactive".
    return mode == AppendMode::Quiet ? QStringLiteral("quiet") : QStringLiteral("interactive");
}

QString updateText(ViewUpdate update)
{
    switch (update) {
    case ViewUpdate::None:
        return QStringLiteral("none");
    case ViewUpdate::Summary:
        return QStringLiteral("summary");
    case ViewUpdate::SummaryAndCategory:
        return QStringLiteral("summary+category");
    }
    // Reached only for a value outside the three listed ones, giving an empty text.
    return {};
}

} // namespace

void RecordingViews::titleAdded(const TitleRec &rec, AppendMode mode)
{
    calls << QStringLiteral("added %1 %2").arg(rec.titleKey).arg(modeText(mode));
}

void RecordingViews::titleUpdated(const TitleRec &before, const TitleRec &after)
{
    // Old then new category key and the new title, e.g. "updated 1 category 4->6 \"Moved\"".
    calls << QStringLiteral("updated %1 category %2->%3 \"%4\"")
                 .arg(after.titleKey)
                 .arg(before.categoryKey)
                 .arg(after.categoryKey)
                 .arg(after.title);
}

void RecordingViews::titleStored(const TitleRec &rec)
{
    calls << QStringLiteral("stored %1").arg(rec.titleKey);
}

void RecordingViews::titleRemoved(const TitleRec &rec, ViewUpdate update)
{
    calls << QStringLiteral("removed %1 %2").arg(rec.titleKey).arg(updateText(update));
}

void RecordingViews::durationChanged(const TitleRec &rec)
{
    calls << QStringLiteral("duration %1 %2").arg(rec.titleKey).arg(rec.durationText);
}

void RecordingViews::titlesRemovedFromAlbums(const QStringList &keys)
{
    calls << QStringLiteral("albums lose %1").arg(keys.join(QLatin1Char(',')));
}

void RecordingViews::loadStarted(int liveCount)
{
    calls << QStringLiteral("load %1").arg(liveCount);
}

void RecordingViews::titleLoaded(int row, const TitleBytes &record)
{
    calls << QStringLiteral("row %1 = %2").arg(row).arg(titleKeyOf(record));
}

void RecordingViews::loadFinished()
{
    calls << QStringLiteral("finished");
}

void RecordingFeedback::progressStart(int maximum)
{
    progressMaximum = maximum;
    progressVisible = true;
    // A 0 is recorded on start and again on end, so the progress list opens and closes with 0
    // around the values set in between.
    progress << 0;
}

void RecordingFeedback::progressEnd()
{
    progressVisible = false;
    progress << 0;
}

void RecordingFeedback::showMessage(MessageType type, const QString &text)
{
    // Indexed by the integer value of MessageType, so these names must follow the enum's order.
    static const char *names[] = {"warning", "error", "information", "confirmation"};
    messages << QStringLiteral("%1: %2").arg(QLatin1String(names[int(type)]), text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // EXPECT rather than ASSERT: a failed open records the failure and yields empty bytes, and the
    // caller carries on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT leaves only this helper; the caller continues unless it checks for fatal failures.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray archiveBytes(int key, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((key * 131 + i * 7) & 0xFF);
    return bytes;
}

TitleRec sampleTitle(int key, int categoryKey, int performerKey)
{
    TitleRec rec;
    rec.titleKey = key;
    rec.categoryKey = categoryKey;
    rec.performerKey = performerKey;
    rec.duration = 60 + key;
    // Two-digit seconds from key mod 60: key 5 gives "1:05", matching its duration of 65.
    rec.durationText = QStringLiteral("1:%1").arg(key % 60, 2, 10, QLatin1Char('0'));
    rec.categoryName = QStringLiteral("Classical");
    rec.firstName = QStringLiteral("Johann");
    rec.lastName = QStringLiteral("Bach");
    rec.artist = QStringLiteral("Johann Bach");
    rec.title = QStringLiteral("Title %1").arg(key);
    rec.origin = QStringLiteral("/music/t%1.mid").arg(key);
    rec.dateObtained = 45000.5 + key;
    return rec;
}

void appendTitle(TMyDB &store, const QTemporaryDir &dir, int key, int size, int categoryKey)
{
    // One source file per key, named source-<key>.zip; the crash tests delete them by that
    // pattern.
    const QString source = dir.filePath(QStringLiteral("source-%1.zip").arg(key));
    writeFile(source, archiveBytes(key, size));
    TitleRec rec = sampleTitle(key, categoryKey);
    ASSERT_TRUE(store.append(rec, source, AppendMode::Quiet)) << qPrintable(store.errorText());
}

QMap<int, QByteArray> liveArchives(TMyDB &store, const QTemporaryDir &dir)
{
    QMap<int, QByteArray> out;
    const QString target = dir.filePath(QStringLiteral("extracted.bin"));
    // Positions run from 1 to count() and include deleted records; those, and any record
    // getRecordAt cannot read, are skipped.
    for (int position = 1; position <= store.count(); ++position) {
        TitleRec rec;
        if (!store.getRecordAt(position, rec) || !rec.live)
            continue;
        TitleRec extracted;
        // Every extraction overwrites extracted.bin in `dir`, which is read straight back.
        EXPECT_TRUE(store.extractData(rec.titleKey, extracted, target)) << rec.titleKey;
        out.insert(rec.titleKey, readAll(target));
    }
    return out;
}

QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script} + args);
    // 30-second limit; on a non-zero exit, stderr goes with the failure message.
    EXPECT_TRUE(python.waitForFinished(30000));
    const QByteArray err = python.readAllStandardError();
    EXPECT_EQ(python.exitCode(), 0) << err.constData();
    return python.readAllStandardOutput();
}
