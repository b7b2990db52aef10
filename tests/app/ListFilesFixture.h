#pragma once

#include "store/Records.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// The list files of a small library: two categories, two performers, two albums with three
// members. What a shutdown must never empty when it did not load them.
namespace listfixture {

inline const QStringList kListFiles = {"Categories.des", "Artists.des", "Albums_A.des",
                                       "Albums_AT.des"};

inline QByteArray categories()
{
    QByteArray bytes(2 * categorylayout::kSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    encodeCategory({1, 0, 0, "Baroque"}, out);
    encodeCategory({2, 0, 0, "Windows default"}, out + categorylayout::kSize);
    return bytes;
}

inline QByteArray performers()
{
    QByteArray bytes(2 * performerlayout::kSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    encodePerformer({1, "Johann S.", "Bach", "Johann S. Bach"}, out);
    encodePerformer({2, "", "Unknown", "Unknown"}, out + performerlayout::kSize);
    return bytes;
}

inline QByteArray albums()
{
    QByteArray bytes(2 * albumlayout::kSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    encodeAlbum({1, 0, 0, "Evening"}, out);
    encodeAlbum({2, 0, 0, "Morning"}, out + albumlayout::kSize);
    return bytes;
}

inline QByteArray members()
{
    QByteArray bytes(3 * titlelayout::kSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    for (int i = 0; i < 3; ++i) {
        TitleRec rec;
        rec.albumKey = i < 2 ? 1 : 2;
        rec.titleKey = i + 1;
        rec.categoryKey = 1;
        rec.performerKey = 1;
        rec.categoryName = "Baroque";
        rec.lastName = "Bach";
        rec.firstName = "Johann S.";
        rec.artist = "Johann S. Bach";
        rec.title = QString("Air %1").arg(i + 1);
        rec.origin = QString("/music/air%1.mid").arg(i + 1);
        encodeTitle(rec, out + i * titlelayout::kSize);
    }
    return bytes;
}

// Writes the four files into `folder` (ending with '/').
inline void write(const QString &folder)
{
    const QByteArray contents[] = {categories(), performers(), albums(), members()};
    for (int i = 0; i < kListFiles.size(); ++i) {
        QFile f(folder + kListFiles[i]);
        if (f.open(QIODevice::WriteOnly))
            f.write(contents[i]);
    }
}

// The four files as they are now; a missing file reads as a null array.
inline QMap<QString, QByteArray> read(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : kListFiles) {
        QFile f(folder + name);
        files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

} // namespace listfixture
