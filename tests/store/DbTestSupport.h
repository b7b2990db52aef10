#pragma once

#include "store/DbFeedback.h"
#include "store/MyDB.h"
#include "store/TitleViews.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Records what the store asks of its views, one line per call.
class RecordingViews : public TitleViews
{
public:
    QStringList calls;

    void titleAdded(const TitleRec &rec, AppendMode mode) override;
    void titleUpdated(const TitleRec &before, const TitleRec &after) override;
    void titleStored(const TitleRec &rec) override;
    void titleRemoved(const TitleRec &rec, ViewUpdate update) override;
    void durationChanged(const TitleRec &rec) override;
    void titlesRemovedFromAlbums(const QStringList &keys) override;
    void loadStarted(int liveCount) override;
    void titleLoaded(int row, const TitleBytes &record) override;
    void loadFinished() override;
};

// Records status texts, progress and messages as the main window would show them.
class RecordingFeedback : public DbFeedback
{
public:
    QStringList statuses;
    QStringList messages; // "warning: text", "error: text", ...
    QList<int> progress;  // every value the bar was set to
    int progressMaximum = -1;
    bool progressVisible = false;
    int pumps = 0;

    void showStatus(const QString &text) override { statuses << text; }
    void progressStart(int maximum) override;
    void progressSet(int value) override { progress << value; }
    void progressEnd() override;
    void pumpEvents() override { ++pumps; }
    void showMessage(MessageType type, const QString &text) override;
};

QByteArray readAll(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Distinct, recognisable archive bytes for a title key.
QByteArray archiveBytes(int key, int size = 300);
TitleRec sampleTitle(int key, int categoryKey = 1, int performerKey = 1);
// Appends a title whose archive is archiveBytes(key, size); fails the test when it cannot.
void appendTitle(TMyDB &store, const QTemporaryDir &dir, int key, int size = 300,
                 int categoryKey = 1);
// Every live title's key and archive bytes, read back through extractData.
QMap<int, QByteArray> liveArchives(TMyDB &store, const QTemporaryDir &dir);

// Runs /usr/bin/python3 on `script` with `args`; answers its stdout, failing the test on error.
QByteArray runPython(const QString &script, const QStringList &args = {});
