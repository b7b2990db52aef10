#include "zip/ZipNames.h"

QString zipBareName(const QString &name)
{
    QString bare = name;
    const qsizetype slash = qMax(bare.lastIndexOf(u'/'), bare.lastIndexOf(u'\\'));
    if (slash >= 0)
        bare = bare.mid(slash + 1);
    // A drive without a separator ("C:tune.mid") is relative to that drive's current folder.
    if (bare.size() >= 2 && bare[1] == u':' && bare[0].isLetter() && bare[0].unicode() < 128)
        bare = bare.mid(2);
    if (bare == QLatin1String(".") || bare == QLatin1String(".."))
        return {};
    return bare;
}
