#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// On Linux a file name is bytes, not necessarily UTF-8 (a Latin-1 name unpacked from an old
// archive). A path travels through the program as a QString that keeps every byte: valid UTF-8
// is decoded, and each byte of an invalid sequence becomes the lone surrogate U+DC80..U+DCFF,
// which no decoded text contains. nativePath() gives the bytes back unchanged; every call into
// the file system with such a path goes through it (Qt's own encoding would lose the bytes).
namespace nativepath {

QString fromNative(const QByteArray &bytes);
QByteArray toNative(const QString &path);
// The arguments of main() (without the program name), each decoded with fromNative.
QStringList arguments(int argc, char **argv);

bool isFile(const QString &path);
bool isDir(const QString &path);
qint64 fileSize(const QString &path); // -1 when missing

} // namespace nativepath
