/*
 * Lists every live title of the library on stdout, one tab-separated line each: key, category,
 * artist, title, duration text, origin and date obtained. Category and performer names come from
 * their lists through a cache, with the record's own short copies as the fallback. Output builds
 * up in a buffer that is written out in chunks of about a mebibyte. Writing stops at the first
 * failed write, and the command then exits 1.
 */
#include "LibraryAccess.h"
#include "lists/CatList.h"
#include "lists/PerfList.h"
#include "store/DayCount.h"
#include "store/ShortString.h"

#include <QFile>
#include <QHash>

#include <cstdio>
#include <functional>

namespace {

// One line per title: fields never carry the separators. Their bytes never occur inside a
// longer UTF-8 sequence, so they are blanked in place.
void blankSeparators(QByteArray &line, qsizetype from)
{
    char *bytes = line.data();
    for (qsizetype i = from; i < line.size(); ++i) {
        if (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')
            bytes[i] = ' ';
    }
}

void appendText(QByteArray &out, const QString &text)
{
    const qsizetype from = out.size();
    out.append(text.toUtf8());
    blankSeparators(out, from);
}

// A record's short string, read in place.
void appendStored(QByteArray &out, const TitleBytes &bytes, int offset, int capacity)
{
    const qsizetype from = out.size();
    shortstr::appendUtf8(out, bytes.data() + offset, capacity);
    blankSeparators(out, from);
}

// Names by key as the lines show them, each looked up in its list once; empty when the list
// has none.
class NameCache
{
public:
    explicit NameCache(std::function<QString(int)> lookUp) : m_lookUp(std::move(lookUp)) {}
    // An empty name is cached too, so a key missing from its list is looked up only once however
    // many titles carry it.
    const QByteArray &operator[](int key)
    {
        auto it = m_names.find(key);
        if (it == m_names.end()) {
            QByteArray name;
            appendText(name, m_lookUp(key));
            it = m_names.insert(key, name);
        }
        return *it;
    }

private:
    std::function<QString(int)> m_lookUp;
    QHash<int, QByteArray> m_names;
};

} // namespace

int cmdList(const TvlibArgs &args)
{
    if (!args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: list takes no arguments\n");
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    // Names come from the lists, which keep them whole; a title whose category or performer
    // is missing from them shows the copy in its own record.
    TCatList categories(args.folder);
    // The category list is optional: it is loaded only when its file exists. A load that fails is
    // reported, and the listing still runs with record copies.
    if (QFile::exists(categories.filePath()) && !categories.load())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(categories.errorText()));
    TPerfList performers(args.folder);
    if (!performers.load())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(performers.errorText()));
    NameCache categoryNames([&](int key) { return categories.nameOfKey(key); });
    NameCache artists([&](int key) {
        QString first;
        QString last;
        performers.performerNames(key, first, last);
        // The first and last names are trimmed and then joined. For example, first " Ann" and last
        // "" give "Ann ", which trims to "Ann". When both are empty the result is empty, and the
        // record's artist copy is used instead.
        return (first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed();
    });

    using namespace titlelayout;
    // 1 << 20 is 1,048,576 bytes. The extra 4096 reserved leave room for the line that pushes the
    // buffer past the chunk size before it is flushed.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray out;
    out.reserve(kChunk + 4096);
    bool written = true;
    // Positions run from 1 to count. Once a write fails, `written` is false and no further records
    // are read.
    for (int position = 1; position <= store.count() && written; ++position) {
        const TitleBytes &bytes = store.recordBytes(position);
        if (!titleIsLive(bytes))
            continue;
        out.append(QByteArray::number(titleKeyOf(bytes))).append('\t');
        // The list's name wins. Only an empty name falls back to the short string stored in the
        // record.
        if (const QByteArray &name = categoryNames[categoryKeyOf(bytes)]; !name.isEmpty())
            out.append(name);
        else
            appendStored(out, bytes, kCategoryName, kNameCapacity);
        out.append('\t');
        if (const QByteArray &artist = artists[performerKeyOf(bytes)]; !artist.isEmpty())
            out.append(artist);
        else
            appendStored(out, bytes, kArtist, kArtistCapacity);
        out.append('\t');
        appendStored(out, bytes, kTitle, kTitleCapacity);
        out.append('\t');
        appendStored(out, bytes, kDurationText, kDurationTextCapacity);
        out.append('\t');
        // A longer origin kept by the store replaces the record's short origin field.
        if (const auto full = store.longOriginAt(position))
            appendText(out, *full);
        else
            appendStored(out, bytes, kOrigin, kOriginCapacity);
        out.append('\t');
        out.append(daycount::text(dateObtainedOf(bytes)).toLatin1()).append('\n');
        if (out.size() >= kChunk) {
            written =
                std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size());
            out.truncate(0);
        }
    }
    // The remainder is written and stdout is flushed. A failure of either one, or of an earlier
    // chunk, makes the exit code 1.
    written = written &&
              std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) &&
              std::fflush(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "tvlib: the listing could not be written\n");
        return 1;
    }
    return 0;
}
