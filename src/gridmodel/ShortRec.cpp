/*
 * Converts titles between the full record forms and the compact grid row. Both constructors copy
 * the seven texts end to end into one stack buffer, note each byte length in m_length and build
 * m_text from it once. The stored-bytes constructor falls back to assign on the decoded record as
 * soon as a field is not valid UTF-8. A text's position is summed from the lengths before it, so
 * setText can resize one text and the later ones follow.
 */
#include "gridmodel/ShortRec.h"

#include "store/Bytes.h"
#include "store/ShortString.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <ranges>

TShortRec::TShortRec(const TitleRec &rec)
{
    assign(rec);
}

TShortRec::TShortRec(const TitleBytes &record)
{
    using namespace titlelayout;
    const std::uint8_t *in = record.data();
    struct Field
    {
        int offset;
        int capacity;
    };
    static constexpr std::array<Field, TextCount> kFields = {
        {{kFirstName, kNameCapacity},
         {kLastName, kNameCapacity},
         {kCategoryName, kNameCapacity},
         {kArtist, kArtistCapacity},
         {kTitle, kTitleCapacity},
         {kDurationText, kDurationTextCapacity},
         {kOrigin, kOriginCapacity}}};
    // Each field's capacity must fit the row's, so the stack buffer sized by kCapacity cannot be
    // overrun by the copies below.
    static_assert(std::ranges::all_of(std::views::iota(0, int(TextCount)), [](int i) {
        return kFields[std::size_t(i)].capacity <= kCapacity[std::size_t(i)];
    }));
    char joined[std::accumulate(kCapacity.begin(), kCapacity.end(), 0)];
    int used = 0;
    for (int i = 0; i < TextCount; ++i) {
        const Field &field = kFields[std::size_t(i)];
        // A length byte beyond the capacity comes from a damaged file; never read past the field.
        const int size = std::min<int>(in[field.offset], field.capacity);
        const auto *bytes = reinterpret_cast<const char *>(in + field.offset + 1);
        // Other texts are Windows-1252 and take the way through QString.
        if (!shortstr::isValidUtf8(bytes, size)) {
            // Every text is redone from the decoded record, overwriting the lengths already set
            // for earlier fields.
            assign(decodeTitle(in));
            return;
        }
        std::memcpy(joined + used, bytes, std::size_t(size));
        // The length fits in a byte because every capacity is below 256.
        m_length[std::size_t(i)] = static_cast<std::uint8_t>(size);
        used += size;
    }
    ref = le::getI32(in + kAlbumKey);
    categoryKey = le::getI32(in + kCategoryKey);
    performerKey = le::getI32(in + kPerformerKey);
    key = le::getI32(in + kTitleKey);
    seconds = le::getI32(in + kDuration);
    obtained = le::getF64(in + kDateObtained);
    m_text = QByteArray(joined, used);
}

void TShortRec::assign(const TitleRec &rec)
{
    ref = rec.albumKey;
    categoryKey = rec.categoryKey;
    performerKey = rec.performerKey;
    key = rec.titleKey;
    seconds = rec.duration;
    obtained = rec.dateObtained;

    const std::array<const QString *, TextCount> texts = {
        &rec.firstName, &rec.lastName,     &rec.categoryName, &rec.artist,
        &rec.title,     &rec.durationText, &rec.origin};
    // Encoded on the stack and kept in one allocation: a big library makes two rows per title.
    // A text cut to `capacity` bytes needs no more than `capacity` code units, so only those
    // are encoded; the cut then falls on a character boundary as cutUtf8 puts it.
    constexpr int kLargest = *std::max_element(kCapacity.begin(), kCapacity.end());
    char joined[std::accumulate(kCapacity.begin(), kCapacity.end(), 0)];
    // One UTF-16 code unit takes at most three UTF-8 bytes, so three times the largest capacity
    // holds any text cut to that many code units.
    char encoded[3 * kLargest];
    int used = 0;
    for (int i = 0; i < TextCount; ++i) {
        const QStringView text = QStringView(*texts[i]).left(kCapacity[i]);
        int size = 0;
        // Surrogates are left to cutUtf8, which writes a lone one as the record's field does.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
            const QByteArray cut = shortstr::cutUtf8(*texts[i], kCapacity[i]);
            size = int(cut.size());
            std::memcpy(encoded, cut.constData(), size_t(size));
        } else {
            QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            size = int(toUtf8.appendToBuffer(encoded, text) - encoded);
        }
        // Cuts at the capacity and backs up over continuation bytes. Example: capacity 20 and a
        // two-byte character at bytes 19 and 20; byte 20 is a continuation, so size becomes 19 and
        // the whole character is dropped.
        if (size > kCapacity[i]) {
            size = kCapacity[i];
            while (size > 0 && (static_cast<unsigned char>(encoded[size]) & 0xC0) == 0x80)
                --size;
        }
        std::memcpy(joined + used, encoded, size_t(size));
        m_length[i] = static_cast<std::uint8_t>(size);
        used += size;
    }
    m_text = QByteArray(joined, used);
}

TitleRec TShortRec::toTitle() const
{
    TitleRec rec;
    rec.albumKey = ref;
    rec.categoryKey = categoryKey;
    rec.performerKey = performerKey;
    rec.titleKey = key;
    rec.duration = seconds;
    rec.dateObtained = obtained;
    rec.durationText = durationText();
    rec.categoryName = category();
    rec.lastName = lastName();
    rec.firstName = firstName();
    // Built from the names, not from the stored Artist text. Example: first name " Ann " and last
    // name "Lee" give "Ann Lee"; an empty first name gives "Lee" after the outer trim.
    rec.artist = (firstName().trimmed() + QLatin1Char(' ') + lastName().trimmed()).trimmed();
    rec.title = title();
    rec.origin = origin();
    return rec;
}

int TShortRec::offsetOf(Text which) const
{
    // Example: lengths 3 and 5 for the two names put Category at offset 8.
    int offset = 0;
    for (int i = 0; i < which; ++i)
        offset += m_length[i];
    return offset;
}

QByteArrayView TShortRec::bytes(Text which) const
{
    return QByteArrayView(m_text.constData() + offsetOf(which), m_length[which]);
}

QString TShortRec::text(Text which) const
{
    const QByteArrayView b = bytes(which);
    return QString::fromUtf8(b.data(), b.size());
}

void TShortRec::setText(Text which, const QString &value)
{
    // Replacing in place shifts every later text, which needs no bookkeeping because offsets come
    // from the lengths.
    const QByteArray utf8 = shortstr::cutUtf8(value, kCapacity[which]);
    const int offset = offsetOf(which);
    m_text.replace(offset, m_length[which], utf8);
    m_length[which] = static_cast<std::uint8_t>(utf8.size());
}
