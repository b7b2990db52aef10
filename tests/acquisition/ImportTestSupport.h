#pragma once

#include "acquisition/ImportPipeline.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "zip/ZipOperations.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Stands in for the windows around the pipeline: it records what the pipeline showed and asked,
// and answers the questions as the test scripted.
class ScriptedHost : public ImportHost, public TZipProgressSink
{
public:
    bool cancelFlag() const override { return cancel; }
    void beep() override { shown << QStringLiteral("beep"); }
    void showInformation(const QString &text) override { shown << "information: " + text; }
    void showError(const QString &text) override { shown << "error: " + text; }
    Answer askError(const QString &text) override
    {
        shown << "ask error: " + text;
        return answer;
    }
    Answer askConfirmation(const QString &text) override
    {
        shown << "confirm: " + text;
        return answer;
    }
    void repaintMain() override {}
    void setHourglass(bool on) override { shown << (on ? "hourglass" : "cursor"); }
    std::optional<QString> runArchiveWindow(const ArchiveJob &job) override;
    bool archiveWindowVisible() const override { return windowShown; }
    void setArchiveExtractCaption(const QString &caption) override { captions << caption; }
    void setArchiveMembersDone(int done) override { membersDone << done; }
    void refreshCategoryViews() override { ++refreshes; }

    void pumpMessages() override {}
    bool isWindowVisible(Window w) const override { return windowShown && w == Window::Archive; }
    bool isWindowCancelled(Window) const override { return false; }
    void startPercentBar(Window) override {}
    void setPercent(Window, int) override {}
    void showError(const QString &text, Sound) override { shown << "zip error: " + text; }

    TImportPipeline *pipeline = nullptr;
    // Runs while the archive window is shown, as events pumped meanwhile would.
    std::function<void()> duringArchive;
    bool cancel = false;
    Answer answer = Answer::No;
    bool windowShown = false;
    QList<ArchiveJob> jobs;
    QStringList shown;
    QStringList captions;
    QList<int> membersDone;
    int refreshes = 0;
};

// A library in a temporary program folder, with the pipeline over it.
class ImportLibrary
{
public:
    ImportLibrary();
    ~ImportLibrary();

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // Writes a file below the temporary folder and answers its path.
    QString file(const QString &relative, const QByteArray &bytes) const;
    QString import(const QString &path, ImportMode mode = ImportMode::Silent,
                   DuplicateCheck duplicates = DuplicateCheck::Off,
                   const QString &category = QStringLiteral("Windows default"),
                   const QString &artist = QStringLiteral("Unknown"));
    // Every live title, in key order.
    QList<TitleRec> titles();

    ScriptedHost host;
    std::unique_ptr<TCatList> categories;
    TDMM2 dmm2;
    std::unique_ptr<TZipOperations> zip;
    std::unique_ptr<TImportPipeline> pipeline;

private:
    QTemporaryDir m_dir;
};

// A small Standard MIDI File of 2.5 s: 60 notes of 8 ticks at 96 per quarter, no tempo event
// (500 ms a quarter).
QByteArray smallSmf();
// A Standard MIDI File wrapped in a RIFF "RMID" container.
QByteArray riffMidi();
// A header whose only track claims far more bytes than the file holds.
QByteArray corruptedSmf();
