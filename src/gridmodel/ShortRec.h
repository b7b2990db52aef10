#pragma once

#include "store/Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

// The summary of one title as a grid row holds it. The seven texts are short strings kept end to
// end in one UTF-8 buffer, each cut to its capacity: a library of 100,000 titles is listed in
// several grids at once, and sorting compares these bytes directly.
class TShortRec
{
public:
    enum Text : std::uint8_t {
        FirstName,
        LastName,
        Category,
        Artist,
        Title,
        DurationText,
        Origin,
        TextCount
    };
    static constexpr std::array<int, TextCount> kCapacity = {20, 20, 40, 40, 40, 8, 125};

    // Album key for album rows, -1 for rows filled in six- or five-column form, the caller's
    // number for rows copied from another grid.
    std::int32_t ref = -1;
    std::int32_t categoryKey = 0;
    std::int32_t performerKey = 0;
    std::int32_t key = 0;
    std::int32_t seconds = 0;
    double obtained = 0;
    bool selected = false;

    TShortRec() = default;
    // Copies the fields the grid keeps; ref becomes the record's album key.
    explicit TShortRec(const TitleRec &rec);
    // The same from a stored record: texts stored as UTF-8 are copied as they are, without
    // being decoded and encoded again.
    explicit TShortRec(const TitleBytes &record);
    void assign(const TitleRec &rec);
    // The record the grid hands back: the artist is first name, blank, last name, trimmed.
    TitleRec toTitle() const;

    QString text(Text which) const;
    QByteArrayView bytes(Text which) const;
    void setText(Text which, const QString &value);

    QString firstName() const { return text(FirstName); }
    QString lastName() const { return text(LastName); }
    QString category() const { return text(Category); }
    QString artist() const { return text(Artist); }
    QString title() const { return text(Title); }
    QString durationText() const { return text(DurationText); }
    QString origin() const { return text(Origin); }

private:
    friend class TMyStringGrid;
    int offsetOf(Text which) const;

    // The grid row that holds this record, kept by the grid so that finding a row by key needs
    // no scan.
    int m_row = 0;

    QByteArray m_text;
    std::array<std::uint8_t, TextCount> m_length{};
};
