#include "lists/ListFile.h"

#include "store/ShortString.h"

#include <QFile>
#include <QSaveFile>

namespace listfile {

bool read(const QString &path, int recordSize, QByteArray &records, QString &error)
{
    records.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    records = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        records.clear();
        return false;
    }
    records.truncate(records.size() - records.size() % recordSize);
    return true;
}

bool write(const QString &path, const QByteArray &records, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(records) != records.size() ||
        !file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString fitted(const QString &text, int capacity)
{
    return QString::fromUtf8(shortstr::cutUtf8(text, capacity));
}

} // namespace listfile
