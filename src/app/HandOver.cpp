#include "HandOver.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

bool namesFileIn(const QString &dir, const QString &path)
{
    const QFileInfo info(QDir(dir).filePath(path));
    return !path.isEmpty() && (info.isFile() || info.isDir());
}

} // namespace

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(kLineBreak);
}

QStringList splitArguments(const QString &text)
{
    return text.split(kLineBreak);
}

QStringList absoluteArguments(const QStringList &arguments, const QString &workingDir)
{
    static const QString kVerbLetters = QStringLiteral("POMZ");
    QStringList result;
    result.reserve(arguments.size());
    for (const QString &arg : arguments) {
        if (QDir::isRelativePath(arg) && namesFileIn(workingDir, arg)) {
            result << QDir::cleanPath(QDir(workingDir).absoluteFilePath(arg));
        } else if (arg.size() > 1 && kVerbLetters.contains(arg.front().toUpper()) &&
                   QDir::isRelativePath(arg.mid(1)) && namesFileIn(workingDir, arg.mid(1))) {
            result << arg.front() + QDir::cleanPath(QDir(workingDir).absoluteFilePath(arg.mid(1)));
        } else {
            result << arg;
        }
    }
    return result;
}
