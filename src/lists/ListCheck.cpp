#include "lists/ListCheck.h"

#include "lists/ListFile.h"
#include "store/Records.h"

#include <QSet>

namespace {

QSet<int> keysOf(const QString &path, int recordSize, QStringList &problems)
{
    QByteArray bytes;
    QString error;
    QSet<int> keys;
    if (!listfile::read(path, recordSize, bytes, error)) {
        problems << error;
        return keys;
    }
    // Categories and performers both keep their key in the first four bytes.
    for (qsizetype at = 0; at < bytes.size(); at += recordSize)
        keys.insert(
            decodeCategory(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at).key);
    return keys;
}

} // namespace

QStringList checkTitleReferences(const QString &folder, const QString &baseName)
{
    QStringList problems;
    const QSet<int> categories =
        keysOf(folder + QStringLiteral("Categories.des"), categorylayout::kSize, problems);
    const QSet<int> performers =
        keysOf(folder + QStringLiteral("Artists.des"), performerlayout::kSize, problems);
    QByteArray titles;
    QString error;
    if (!listfile::read(folder + baseName + QStringLiteral(".des"), titlelayout::kSize, titles,
                        error))
        return problems << error;
    const auto *data = reinterpret_cast<const std::uint8_t *>(titles.constData());
    for (qsizetype at = 0; at < titles.size(); at += titlelayout::kSize) {
        const TitleRec rec = decodeTitle(data + at);
        if (!rec.live)
            continue;
        if (!categories.contains(rec.categoryKey))
            problems << QStringLiteral("title %1 names the category %2, which does not exist")
                            .arg(rec.titleKey)
                            .arg(rec.categoryKey);
        if (!performers.contains(rec.performerKey))
            problems << QStringLiteral("title %1 names the performer %2, who does not exist")
                            .arg(rec.titleKey)
                            .arg(rec.performerKey);
    }
    return problems;
}
