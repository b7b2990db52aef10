#pragma once

#include "zip/ZipProgressSink.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Helpers shared by the archive tests: real peers (unzip, zip, 7z, Python's zipfile) run as
// processes, and small fixture files.

struct PeerRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

PeerRun runPeer(const QString &program, const QStringList &args, const QString &workDir = {});

QString fixtureScript();
// Runs tests/zip/zipfixture.py: "make KIND ARCHIVE NAME=PATH..." or "inspect ARCHIVE".
PeerRun runFixtureScript(const QStringList &args);
// What Python's zipfile sees in an archive: testzip and every entry's name, type and digest.
QJsonObject inspectArchive(const QString &archive);

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
QString sha256Hex(const QByteArray &bytes);
// A plausible Standard MIDI File of about size bytes: header, one track of varied note events.
QByteArray midiBytes(int size, int seed);

// Stands in for the main window around the ZIP operations, recording what they asked of it.
class RecordingSink : public TZipProgressSink
{
public:
    void pumpMessages() override { ++pumps; }
    bool cancelFlag() const override { return cancel; }
    bool isWindowVisible(Window window) const override { return visible && window == shown; }
    bool isWindowCancelled(Window window) const override
    {
        return windowCancelled && window == shown;
    }
    void startPercentBar(Window window) override { started.append(window); }
    void setPercent(Window window, int percent) override
    {
        percents.append({window, percent});
        if (onPercent)
            onPercent(percent);
    }
    void showError(const QString &text, Sound sound) override { errors.append({text, sound}); }

    int pumps = 0;
    bool cancel = false;
    bool visible = false;
    Window shown = Window::CreateArchive;
    bool windowCancelled = false;
    std::function<void(int)> onPercent;
    QList<Window> started;
    QList<QPair<Window, int>> percents;
    QList<QPair<QString, Sound>> errors;
};
