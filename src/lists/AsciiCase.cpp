/*
 * Compares two strings one UTF-16 code unit at a time, folding only a-z to upper case; the first
 * unit that differs decides the order.
 */
#include "lists/AsciiCase.h"

#include <algorithm>

namespace asciicase {

namespace {

char16_t fold(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

int compare(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i].unicode());
        const char16_t y = fold(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a shared prefix, the shorter string sorts first: "ab" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace asciicase
