/*
 * Builds each library file in memory as a run of fixed-size records, then writes it whole into the
 * folder. Titles 1 to kTitles come from title(); categories, performers and albums come from their
 * own records, and each album's members are title records copied with albumKey set, all stored in
 * Albums_AT.des. Music.dat holds one byte per title, matching every title's dataOffset of key − 1
 * and dataLength of 1. A file that cannot be written is reported on stderr, and the remaining
 * files are still written.
 */
#include "GeneratedLibrary.h"

#include "store/Records.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>

namespace benchlibrary {

namespace {

template <typename Encode, typename Rec>
void appendRecord(QByteArray &out, int size, Encode encode, const Rec &rec)
{
    // The buffer grows first and the pointer is taken after the resize, since a resize can move
    // the data; encode must write no more than size bytes.
    const qsizetype at = out.size();
    out.resize(at + size);
    encode(rec, reinterpret_cast<std::uint8_t *>(out.data()) + at);
}

TitleRec title(int key)
{
    TitleRec rec;
    rec.live = true;
    rec.slot = key;
    rec.dataOffset = std::uint32_t(key - 1);
    rec.dataLength = 1;
    rec.titleKey = key;
    // Key 1 gives category 2 and performer 2; key 40 gives category 1.
    rec.categoryKey = key % kCategories + 1;
    rec.performerKey = key % kPerformers + 1;
    rec.duration = 30 + key % 400;
    // Key 100 lasts 130 s and shows 2:10.
    rec.durationText = QStringLiteral("%1:%2")
                           .arg(rec.duration / 60)
                           .arg(rec.duration % 60, 2, 10, QLatin1Char('0'));
    rec.categoryName = QStringLiteral("Category %1").arg(rec.categoryKey);
    rec.firstName = QStringLiteral("First%1").arg(rec.performerKey);
    rec.lastName = QStringLiteral("Performer%1").arg(rec.performerKey);
    rec.artist = rec.firstName + QLatin1Char(' ') + rec.lastName;
    rec.title = QStringLiteral("A title of some length number %1").arg(key);
    rec.origin = QStringLiteral("/home/someone/Music/midi collection/folder %1/tune_%2.mid")
                     .arg(key % 300)
                     .arg(key);
    rec.dateObtained = 40000 + key / 7.0;
    return rec;
}

} // namespace

void write(const QString &folder)
{
    QByteArray des;
    des.reserve(qsizetype(kTitles) * titlelayout::kSize);
    // The lambda picks the encodeTitle form that writes in place, which the bare overloaded name
    // could not select.
    for (int key = 1; key <= kTitles; ++key)
        appendRecord(
            des, titlelayout::kSize, [](const TitleRec &r, std::uint8_t *o) { encodeTitle(r, o); },
            title(key));
    QByteArray categories;
    for (int key = 1; key <= kCategories; ++key)
        appendRecord(categories, categorylayout::kSize, encodeCategory,
                     CategoryRec{key, 0, 0, QStringLiteral("Category %1").arg(key)});
    QByteArray performers;
    for (int key = 1; key <= kPerformers; ++key)
        appendRecord(performers, performerlayout::kSize, encodePerformer,
                     PerformerRec{key, QStringLiteral("First%1").arg(key),
                                  QStringLiteral("Performer%1").arg(key), QString()});
    QByteArray albums;
    QByteArray members;
    for (int key = 1; key <= kAlbums; ++key) {
        appendRecord(albums, albumlayout::kSize, encodeAlbum,
                     AlbumRec{key, 0, 0, QStringLiteral("Album %1").arg(key)});
        for (int m = 0; m < kMembers; ++m) {
            // Album 1, member 0 is title 1 + 7,919 % 100,000 = 7,920.
            TitleRec rec = title(1 + (key * 7919 + m * 104729) % kTitles);
            rec.albumKey = key;
            appendRecord(
                members, titlelayout::kSize,
                [](const TitleRec &r, std::uint8_t *o) { encodeTitle(r, o); }, rec);
        }
    }
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(folder + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", name);
    };
    write("Music.des", des);
    write("Music.dat", QByteArray(kTitles, 'z'));
    write("Categories.des", categories);
    write("Artists.des", performers);
    write("Albums_A.des", albums);
    write("Albums_AT.des", members);
}

} // namespace benchlibrary
