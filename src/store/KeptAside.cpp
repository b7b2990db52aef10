/*
 * Keeps bytes the store would otherwise lose in a new file beside the original. freeName picks a
 * name that is not taken yet from the path, a tag and the current date-time. tornTail moves a
 * partial record off the end of an open file, and copy duplicates a whole file. Both sync the kept
 * file before they return, and both report failure as an empty result with the error text set.
 */
#include "store/KeptAside.h"

#include "store/StoreFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <vector>

namespace keptaside {

QString freeName(const QString &path, const QString &tag)
{
    const QString base = path + QLatin1Char('.') + tag +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // The counter starts at 2, so if base and base-2 are both taken, the loop stops at base-3.
    for (int n = 2; StoreFile::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString tornTail(StoreFile &file, qint64 whole, qint64 tail, QString &error)
{
    std::vector<char> torn(size_t(tail), '\0');
    StoreFile aside;
    const QString asidePath = freeName(file.path(), QStringLiteral("torn-"));
    // The torn bytes are read, written aside and synced before the truncate. Any step that fails
    // stops the chain before the cut, so the tail is never dropped without a copy on disk.
    if (!file.readAt(whole, torn.data(), tail) || !aside.open(asidePath, StoreFile::Mode::Create) ||
        !aside.writeAt(0, torn.data(), tail) || !aside.sync() || !file.truncate(whole)) {
        error = QStringLiteral("Cannot keep the torn end of %1 aside").arg(file.path());
        return {};
    }
    return QStringLiteral("%1 ended in a torn record of %2 bytes, kept aside as %3")
        .arg(QFileInfo(file.path()).fileName())
        .arg(tail)
        .arg(QFileInfo(asidePath).fileName());
}

QString copy(const QString &path, QString &error)
{
    StoreFile from;
    StoreFile to;
    const QString asidePath = freeName(path, QString());
    const qint64 size = StoreFile::sizeOf(path);
    if (size < 0 || !from.open(path, StoreFile::Mode::ReadOnly) ||
        !to.open(asidePath, StoreFile::Mode::Create) || to.copyFrom(from, 0, 0, size) != size ||
        !to.sync()) {
        error = QStringLiteral("Cannot keep a copy of %1 aside as %2").arg(path, asidePath);
        return {};
    }
    return asidePath;
}

} // namespace keptaside
