#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// Builds a real PE library with a version resource, as a browser plug-in would carry one:
// windres compiles the resource script and ld links it into a DLL.
enum class PeKind { Pe32, Pe32Plus };
using VersionStrings = std::vector<std::pair<QString, QString>>;

// Writes `folder`/`fileName`; no strings gives a library without version information. An
// empty answer means it was built; otherwise the tools' complaint.
inline QString buildPlugIn(const QString &folder, const QString &fileName,
                           const VersionStrings &strings, PeKind kind = PeKind::Pe32Plus,
                           const QString &table = QStringLiteral("040904E4"))
{
    QTemporaryDir work;
    QByteArray rc;
    if (strings.empty()) {
        rc = "STRINGTABLE\nBEGIN\n  1 \"no version here\"\nEND\n";
    } else {
        rc = "1 VERSIONINFO\nFILEVERSION 1,0,0,0\nPRODUCTVERSION 1,0,0,0\nBEGIN\n"
             "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"" +
             table.toLatin1() + "\"\n    BEGIN\n";
        for (const auto &[key, value] : strings)
            rc += "      VALUE \"" + key.toUtf8() + "\", \"" + value.toUtf8() + "\\0\"\n";
        rc += "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n"
              "    VALUE \"Translation\", 0x409, 1252\n  END\nEND\n";
    }
    QFile script(work.filePath(QStringLiteral("v.rc")));
    if (!script.open(QIODevice::WriteOnly) || script.write(rc) != rc.size())
        return QStringLiteral("cannot write the resource script");
    script.close();
    const QString prefix = kind == PeKind::Pe32 ? QStringLiteral("i686-w64-mingw32-")
                                                : QStringLiteral("x86_64-w64-mingw32-");
    const QString object = work.filePath(QStringLiteral("v.o"));
    const std::pair<QString, QStringList> steps[] = {
        {prefix + QStringLiteral("windres"),
         {QStringLiteral("--preprocessor=cat"), QStringLiteral("--codepage=65001"),
          script.fileName(), QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"),
          object}},
        {prefix + QStringLiteral("ld"),
         {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"), QStringLiteral("-o"),
          folder + '/' + fileName, object}},
    };
    for (const auto &[program, args] : steps) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return program + QStringLiteral(": ") + p.errorString() + ' ' +
                   QString::fromUtf8(p.readAllStandardError());
    }
    return {};
}
