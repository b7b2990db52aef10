#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The fixed records of the library files. Each layout is a list of named offsets; encode and
// decode go field by field through little-endian helpers, so the structs below are plain values
// and never mirror the bytes.

// Title record: Music.des and the album member file.
namespace titlelayout {
constexpr int kLive = 0;
constexpr int kSlot = 4;
constexpr int kDataOffset = 8;
constexpr int kDataLength = 12;
constexpr int kCategoryKey = 16;
constexpr int kPerformerKey = 20;
constexpr int kTitleKey = 24;
constexpr int kDuration = 28;
constexpr int kAlbumKey = 32;
constexpr int kDurationText = 36;
constexpr int kCategoryName = 45;
constexpr int kLastName = 66;
constexpr int kFirstName = 87;
constexpr int kArtist = 108;
constexpr int kTitle = 149;
constexpr int kOrigin = 190;
constexpr int kDateObtained = 316;
constexpr int kSize = 324;

constexpr int kDurationTextCapacity = 8;
constexpr int kNameCapacity = 20;
constexpr int kArtistCapacity = 40;
constexpr int kTitleCapacity = 40;
constexpr int kOriginCapacity = 125;

static_assert(kCategoryName == kDurationText + 1 + kDurationTextCapacity);
static_assert(kLastName == kCategoryName + 1 + kNameCapacity);
static_assert(kFirstName == kLastName + 1 + kNameCapacity);
static_assert(kArtist == kFirstName + 1 + kNameCapacity);
static_assert(kTitle == kArtist + 1 + kArtistCapacity);
static_assert(kOrigin == kTitle + 1 + kTitleCapacity);
static_assert(kDateObtained == kOrigin + 1 + kOriginCapacity);
static_assert(kSize == kDateObtained + 8);
} // namespace titlelayout

namespace categorylayout {
constexpr int kKey = 0;
constexpr int kCount = 4;
constexpr int kSeconds = 8;
constexpr int kName = 12;
constexpr int kNameCapacity = 43;
constexpr int kReferences = 56;
constexpr int kSize = 68;
static_assert(kReferences == kName + 1 + kNameCapacity);
static_assert(kSize == kReferences + 12);
} // namespace categorylayout

// Albums share the category layout; only the run-time references are longer.
namespace albumlayout {
using namespace categorylayout;
constexpr int kSize = 72;
static_assert(kSize == kReferences + 16);
} // namespace albumlayout

namespace performerlayout {
constexpr int kKey = 0;
constexpr int kFirstName = 4;
constexpr int kLastName = 30;
constexpr int kFullName = 56;
constexpr int kReserved = 97;
constexpr int kNameCapacity = 25;
constexpr int kFullNameCapacity = 40;
constexpr int kSize = 104;
static_assert(kLastName == kFirstName + 1 + kNameCapacity);
static_assert(kFullName == kLastName + 1 + kNameCapacity);
static_assert(kReserved == kFullName + 1 + kFullNameCapacity);
static_assert(kSize == kReserved + 7);
} // namespace performerlayout

using TitleBytes = std::array<std::uint8_t, titlelayout::kSize>;

struct TitleRec
{
    bool live = false;
    std::int32_t slot = 0;
    // Offsets and lengths are read unsigned: a data file may grow past 2 GiB (up to 4 GiB).
    std::uint32_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::int32_t categoryKey = 0;
    std::int32_t performerKey = 0;
    std::int32_t titleKey = 0;
    std::int32_t duration = 0;
    std::int32_t albumKey = 0;
    QString durationText;
    QString categoryName;
    QString lastName;
    QString firstName;
    QString artist;
    QString title;
    QString origin;
    double dateObtained = 0;

    bool operator==(const TitleRec &) const = default;
};

struct CategoryRec
{
    std::int32_t key = 0;
    std::int32_t titleCount = 0;
    std::int32_t totalSeconds = 0;
    QString name;

    bool operator==(const CategoryRec &) const = default;
};

using AlbumRec = CategoryRec;

struct PerformerRec
{
    std::int32_t key = 0;
    QString firstName;
    QString lastName;
    QString fullName;

    bool operator==(const PerformerRec &) const = default;
};

// Encoders fill every byte of the record: reserved bytes, run-time references and the unused
// room of short strings are written as zeros.
void encodeTitle(const TitleRec &rec, std::uint8_t *out);
TitleRec decodeTitle(const std::uint8_t *in);
TitleBytes encodeTitle(const TitleRec &rec);

void encodeCategory(const CategoryRec &rec, std::uint8_t *out);
CategoryRec decodeCategory(const std::uint8_t *in);
void encodeAlbum(const AlbumRec &rec, std::uint8_t *out);
AlbumRec decodeAlbum(const std::uint8_t *in);
void encodePerformer(const PerformerRec &rec, std::uint8_t *out);
PerformerRec decodePerformer(const std::uint8_t *in);

// The few fields the store reads without decoding a whole title.
inline bool titleIsLive(const TitleBytes &b)
{
    return b[titlelayout::kLive] != 0;
}
std::int32_t titleKeyOf(const TitleBytes &b);
std::int32_t categoryKeyOf(const TitleBytes &b);
std::int32_t performerKeyOf(const TitleBytes &b);
double dateObtainedOf(const TitleBytes &b);
std::uint32_t dataOffsetOf(const TitleBytes &b);
std::uint32_t dataLengthOf(const TitleBytes &b);
void setDataRange(TitleBytes &b, std::uint32_t offset, std::uint32_t length);
