#pragma once

#include <QString>

// Name comparisons of the lists: only the ASCII letters a-z fold, every other character
// compares by its code, so that the order does not depend on the user's locale.
namespace asciicase {

int compare(const QString &a, const QString &b);
inline bool equal(const QString &a, const QString &b)
{
    return a.size() == b.size() && compare(a, b) == 0;
}
inline bool less(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

} // namespace asciicase
