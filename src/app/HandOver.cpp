/*
 * Packs a command line into hand-over bus messages, unpacks them again, and makes arguments
 * absolute against the sender's working directory. handOverMessages walks the arguments in order
 * and turns each into native bytes. It starts a new run whenever the next argument would push the
 * estimated atom size past MessageBus::kMaxAtomBytes, and runMessage serialises each run.
 * readHandOver reverses runMessage and checks the result against wParam, so writer and reader must
 * keep the same stream layout and version.
 */
#include "HandOver.h"

#include "AppConstants.h"
#include "platform/NativePath.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>

namespace {

constexpr qsizetype kRunHeader = 64; // the position and the list's count, with room to spare

bool namesFileIn(const QString &dir, const QString &path)
{
    // The path is joined to dir before the file system is asked; an empty path is refused
    // outright, whatever the join would give.
    const QString full = QDir(dir).filePath(path);
    return !path.isEmpty() && (nativepath::isFile(full) || nativepath::isDir(full));
}

BusMessage runMessage(int firstPosition, const QList<QByteArray> &run)
{
    BusMessage msg;
    msg.number = App::kCommandHandOver;
    // wParam carries the run's argument count, which readHandOver requires to equal the decoded
    // list's size.
    msg.wParam = run.size();
    msg.hasAtom = true;
    msg.lParam = 1;
    QDataStream out(&msg.atomData, QIODevice::WriteOnly);
    // The stream version is fixed to match the one readHandOver sets, so both sides agree on the
    // encoding.
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(firstPosition) << run;
    return msg;
}

} // namespace

QList<BusMessage> handOverMessages(const QStringList &arguments)
{
    QList<BusMessage> messages;
    // An empty command line still sends one message, without an atom; readHandOver reads it back
    // as an empty HandedOver when its wParam is 0.
    if (arguments.isEmpty()) {
        BusMessage msg;
        msg.number = App::kCommandHandOver;
        return {msg};
    }
    QList<QByteArray> run;
    qsizetype runBytes = kRunHeader;
    int firstPosition = 1;
    for (int i = 0; i < arguments.size(); ++i) {
        QByteArray bytes = nativepath::toNative(arguments[i]);
        // Each argument costs its bytes plus the 4-byte length prefix that QDataStream writes
        // before a QByteArray.
        const qsizetype size = 4 + bytes.size();
        // A run is cut only when it already holds an argument, so an argument too large to fit
        // alongside others still travels alone in a run of its own.
        if (!run.isEmpty() && runBytes + size > MessageBus::kMaxAtomBytes) {
            messages << runMessage(firstPosition, run);
            // Positions are 1-based: a cut before index 3 makes the next run start at position 4.
            firstPosition = i + 1;
            run.clear();
            runBytes = kRunHeader;
        }
        run << std::move(bytes);
        runBytes += size;
    }
    messages << runMessage(firstPosition, run);
    return messages;
}

std::optional<HandedOver> readHandOver(const BusMessage &msg)
{
    HandedOver handed;
    // Without an atom or with a count below 1, only a count of exactly 0 is valid: it stands for
    // an empty command line, and anything else is malformed.
    if (!msg.hasAtom || msg.wParam < 1)
        return msg.wParam == 0 ? std::optional(handed) : std::nullopt;
    QDataStream in(msg.atomData);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 first = 0;
    QList<QByteArray> run;
    in >> first >> run;
    // Trailing bytes, a position of 0 or a list size that differs from wParam all reject the
    // message.
    if (in.status() != QDataStream::Ok || !in.atEnd() || first < 1 || run.size() != msg.wParam)
        return std::nullopt;
    handed.firstPosition = int(first);
    for (const QByteArray &bytes : run)
        handed.arguments << nativepath::fromNative(bytes);
    return handed;
}

QStringList absoluteArguments(const QStringList &arguments, const QString &workingDir)
{
    static const QString kVerbLetters = QStringLiteral("POMZ");
    QStringList result;
    result.reserve(arguments.size());
    for (const QString &arg : arguments) {
        // The whole argument is tried as a path first, so an argument that names a file as it
        // stands is never read as a verb letter plus a path.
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
