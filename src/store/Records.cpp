/*
 * Converts title, category, album and performer records between plain structs and their fixed
 * little-endian byte layouts, field by field at the named offsets from Records.h. Every encoder
 * zeroes the whole record first, then writes numbers through the le helpers and strings through
 * shortstr::put as a length byte plus fixed room. The single-field accessors let the store read or
 * patch keys, dates and data ranges in stored TitleBytes without decoding a whole record.
 * Categories and albums share one entry codec that differs only in how many bytes it zeroes.
 */
#include "store/Records.h"

#include "store/Bytes.h"
#include "store/ShortString.h"

#include <cstring>

void encodeTitle(const TitleRec &rec, std::uint8_t *out)
{
    using namespace titlelayout;
    // Zeroing first is what fills the gaps between fields: the live flag is one byte at offset 0
    // while slot starts at 4, so bytes 1 to 3 are written by nothing else.
    std::memset(out, 0, kSize);
    // Any nonzero byte reads back as live, but writing exactly 1 keeps two encodes of equal
    // records byte for byte identical.
    out[kLive] = rec.live ? 1 : 0;
    le::putI32(out + kSlot, rec.slot);
    le::putU32(out + kDataOffset, rec.dataOffset);
    le::putU32(out + kDataLength, rec.dataLength);
    le::putI32(out + kCategoryKey, rec.categoryKey);
    le::putI32(out + kPerformerKey, rec.performerKey);
    le::putI32(out + kTitleKey, rec.titleKey);
    le::putI32(out + kDuration, rec.duration);
    le::putI32(out + kAlbumKey, rec.albumKey);
    // Each put cuts the text to its capacity in UTF-8 at a character boundary, so a round trip is
    // lossy for long text: a 50-byte title comes back as its first 40 bytes.
    shortstr::put(out + kDurationText, kDurationTextCapacity, rec.durationText);
    shortstr::put(out + kCategoryName, kNameCapacity, rec.categoryName);
    shortstr::put(out + kLastName, kNameCapacity, rec.lastName);
    shortstr::put(out + kFirstName, kNameCapacity, rec.firstName);
    shortstr::put(out + kArtist, kArtistCapacity, rec.artist);
    shortstr::put(out + kTitle, kTitleCapacity, rec.title);
    // Origins longer than 125 UTF-8 bytes are stored cut here; the store compares and returns them
    // in full through its long-origin side file.
    shortstr::put(out + kOrigin, kOriginCapacity, rec.origin);
    le::putF64(out + kDateObtained, rec.dateObtained);
}

TitleBytes encodeTitle(const TitleRec &rec)
{
    TitleBytes bytes;
    encodeTitle(rec, bytes.data());
    return bytes;
}

// Reads kSize bytes from `in` with no bounds check, so the caller must supply a whole record;
// string fields whose bytes are not valid UTF-8 decode as Windows-1252.
TitleRec decodeTitle(const std::uint8_t *in)
{
    using namespace titlelayout;
    TitleRec rec;
    rec.live = in[kLive] != 0;
    rec.slot = le::getI32(in + kSlot);
    rec.dataOffset = le::getU32(in + kDataOffset);
    rec.dataLength = le::getU32(in + kDataLength);
    rec.categoryKey = le::getI32(in + kCategoryKey);
    rec.performerKey = le::getI32(in + kPerformerKey);
    rec.titleKey = le::getI32(in + kTitleKey);
    rec.duration = le::getI32(in + kDuration);
    rec.albumKey = le::getI32(in + kAlbumKey);
    rec.durationText = shortstr::get(in + kDurationText, kDurationTextCapacity);
    rec.categoryName = shortstr::get(in + kCategoryName, kNameCapacity);
    rec.lastName = shortstr::get(in + kLastName, kNameCapacity);
    rec.firstName = shortstr::get(in + kFirstName, kNameCapacity);
    rec.artist = shortstr::get(in + kArtist, kArtistCapacity);
    rec.title = shortstr::get(in + kTitle, kTitleCapacity);
    rec.origin = shortstr::get(in + kOrigin, kOriginCapacity);
    rec.dateObtained = le::getF64(in + kDateObtained);
    return rec;
}

std::int32_t titleKeyOf(const TitleBytes &b)
{
    return le::getI32(b.data() + titlelayout::kTitleKey);
}

std::int32_t categoryKeyOf(const TitleBytes &b)
{
    return le::getI32(b.data() + titlelayout::kCategoryKey);
}

std::int32_t performerKeyOf(const TitleBytes &b)
{
    return le::getI32(b.data() + titlelayout::kPerformerKey);
}

double dateObtainedOf(const TitleBytes &b)
{
    return le::getF64(b.data() + titlelayout::kDateObtained);
}

std::uint32_t dataOffsetOf(const TitleBytes &b)
{
    return le::getU32(b.data() + titlelayout::kDataOffset);
}

std::uint32_t dataLengthOf(const TitleBytes &b)
{
    return le::getU32(b.data() + titlelayout::kDataLength);
}

// Patches only the two range fields in place; the live flag, keys and strings are left as they
// are.
void setDataRange(TitleBytes &b, std::uint32_t offset, std::uint32_t length)
{
    le::putU32(b.data() + titlelayout::kDataOffset, offset);
    le::putU32(b.data() + titlelayout::kDataLength, length);
}

namespace {

// `size` is the full record size (68 for a category, 72 for an album), so the run-time reference
// bytes after the name, which nothing writes, end up zero.
void encodeListEntry(const CategoryRec &rec, std::uint8_t *out, int size)
{
    using namespace categorylayout;
    std::memset(out, 0, size_t(size));
    le::putI32(out + kKey, rec.key);
    le::putI32(out + kCount, rec.titleCount);
    le::putI32(out + kSeconds, rec.totalSeconds);
    shortstr::put(out + kName, kNameCapacity, rec.name);
}

// Reference bytes are never read, so categories and albums decode alike; AlbumRec is the same type
// as CategoryRec.
CategoryRec decodeListEntry(const std::uint8_t *in)
{
    using namespace categorylayout;
    CategoryRec rec;
    rec.key = le::getI32(in + kKey);
    rec.titleCount = le::getI32(in + kCount);
    rec.totalSeconds = le::getI32(in + kSeconds);
    rec.name = shortstr::get(in + kName, kNameCapacity);
    return rec;
}

} // namespace

void encodeCategory(const CategoryRec &rec, std::uint8_t *out)
{
    encodeListEntry(rec, out, categorylayout::kSize);
}

CategoryRec decodeCategory(const std::uint8_t *in)
{
    return decodeListEntry(in);
}

void encodeAlbum(const AlbumRec &rec, std::uint8_t *out)
{
    // Zeroes 72 bytes instead of 68, so the four extra album reference bytes stay zero too.
    encodeListEntry(rec, out, albumlayout::kSize);
}

AlbumRec decodeAlbum(const std::uint8_t *in)
{
    return decodeListEntry(in);
}

void encodePerformer(const PerformerRec &rec, std::uint8_t *out)
{
    using namespace performerlayout;
    // Clears the seven reserved bytes after the full name, which no field below writes.
    std::memset(out, 0, kSize);
    le::putI32(out + kKey, rec.key);
    shortstr::put(out + kFirstName, kNameCapacity, rec.firstName);
    shortstr::put(out + kLastName, kNameCapacity, rec.lastName);
    shortstr::put(out + kFullName, kFullNameCapacity, rec.fullName);
}

PerformerRec decodePerformer(const std::uint8_t *in)
{
    using namespace performerlayout;
    PerformerRec rec;
    rec.key = le::getI32(in + kKey);
    rec.firstName = shortstr::get(in + kFirstName, kNameCapacity);
    rec.lastName = shortstr::get(in + kLastName, kNameCapacity);
    rec.fullName = shortstr::get(in + kFullName, kFullNameCapacity);
    return rec;
}
