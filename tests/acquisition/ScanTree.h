#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

// A tree for the walk, made at test time under `root`: nested folders, ".MID" and ".midi"
// spellings, a hidden folder and a hidden file, a folder link pointing up (a loop), a FIFO named
// "x.mid", a folder named "y.mid", and files that are not MIDI. Answers the MIDI-named regular
// files a walk must find, relative to root.
inline QStringList makeScanTree(const QString &root, const QByteArray &midi)
{
    const auto put = [&](const QString &relative, const QByteArray &bytes) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    put(QStringLiteral("top.mid"), midi);
    put(QStringLiteral("Song.MID"), midi);
    put(QStringLiteral("notes.txt"), "not music");
    put(QStringLiteral("text.mid"), "this is text, not a MIDI file");
    put(QStringLiteral("y.mid/inner.mid"), midi);
    put(QStringLiteral("a/a1.mid"), midi);
    put(QStringLiteral("a/b/deep.midi"), midi);
    put(QStringLiteral("a/b/readme.md"), "# no");
    put(QStringLiteral(".hidden/h.mid"), midi);
    put(QStringLiteral(".dot.mid"), midi);
    ::symlink("..", QFile::encodeName(root + QStringLiteral("/a/loop")).constData());
    ::mkfifo(QFile::encodeName(root + QStringLiteral("/x.mid")).constData(), 0600);
    return {QStringLiteral("Song.MID"),      QStringLiteral("a/a1.mid"),
            QStringLiteral("a/b/deep.midi"), QStringLiteral("text.mid"),
            QStringLiteral("top.mid"),       QStringLiteral("y.mid/inner.mid")};
}
