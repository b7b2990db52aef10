/*
 * Extracts the version strings of a Windows PE file from its raw bytes without loading it. PeImage
 * checks the headers and keeps the resource directory's address and the section table.
 * versionResource walks the three-level resource tree to the version data. readBlock and
 * forEachChild then walk the nested VS_VERSION_INFO blocks, and read collects the strings of the
 * first string table whose key matches the requested one. Every read goes through Bytes, so a
 * structure pointing outside the file ends the search with nullopt. lines and listing turn the
 * result into "name=value" text.
 */
#include "shell/PeVersionInfo.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kPe32 = 0x10b;
constexpr std::uint16_t kPe32Plus = 0x20b;
// Index of the resource entry among the optional header's data directories.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kVersionResourceType = 16; // RT_VERSION
// In resource directory entries, this bit marks a named entry (in the name field) or a
// subdirectory (in the offset field).
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kBlockHeaderSize = 6; // wLength, wValueLength, wType

// Bounds-checked little-endian reads over one span; a read outside it answers nullopt.
class Bytes
{
public:
    explicit Bytes(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t size() const { return m_data.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        // Written so no sum can overflow. With size 100, has(98, 4) checks 98 <= 100 and then 4 <=
        // 2, which fails.
        return offset <= m_data.size() && length <= m_data.size() - offset;
    }
    std::optional<std::uint16_t> u16(std::uint64_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        // Little-endian: the bytes 0x4D 0x5A read as 0x5A4D.
        return std::uint16_t(m_data[offset] | m_data[offset + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return std::uint32_t(m_data[offset]) | std::uint32_t(m_data[offset + 1]) << 8 |
               std::uint32_t(m_data[offset + 2]) << 16 | std::uint32_t(m_data[offset + 3]) << 24;
    }
    std::span<const std::uint8_t> sub(std::uint64_t offset, std::uint64_t length) const
    {
        // Not checked here; callers test has for the same range first.
        return m_data.subspan(offset, length);
    }

private:
    std::span<const std::uint8_t> m_data;
};

struct Section
{
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
};

class PeImage
{
public:
    explicit PeImage(Bytes file) : m_file(file) {}

    bool parse()
    {
        // The DOS header must be whole, so the PE header offset at 0x3C can be read without a
        // further check.
        if (!m_file.has(0, 0x40) || m_file.u16(0) != 0x5A4D) // "MZ"
            return false;
        const std::uint64_t pe = *m_file.u32(0x3C);
        if (m_file.u32(pe) != 0x00004550) // "PE\0\0"
            return false;
        // The COFF header is 20 bytes, with the section count at +2 and the optional header's size
        // at +16.
        const std::uint64_t coff = pe + 4;
        const auto sections = m_file.u16(coff + 2);
        const auto optionalSize = m_file.u16(coff + 16);
        if (!sections || !optionalSize)
            return false;
        const std::uint64_t optional = coff + 20;
        const auto magic = m_file.u16(optional);
        std::uint64_t countOffset = 0;
        // The data-directory count sits at 92 in a PE32 optional header and at 108 in PE32+, and
        // the 8-byte directories follow it. For PE32, the resource entry is at optional + 92 + 4 +
        // 16 = optional + 112.
        if (magic == kPe32)
            countOffset = 92;
        else if (magic == kPe32Plus)
            countOffset = 108;
        else
            return false;
        const auto directories = m_file.u32(optional + countOffset);
        const std::uint64_t resourceEntry =
            optional + countOffset + 4 + kResourceDirectoryIndex * 8;
        // The resource entry must exist by count and lie inside the declared optional header. An
        // RVA of zero means the file has no resources.
        if (!directories || *directories <= kResourceDirectoryIndex ||
            resourceEntry + 8 > optional + *optionalSize)
            return false;
        const auto rva = m_file.u32(resourceEntry);
        if (!rva || *rva == 0)
            return false;
        m_resourceRva = *rva;

        const std::uint64_t table = optional + *optionalSize;
        // The whole section table is checked once, so the header reads in the loop need no further
        // check.
        if (!m_file.has(table, std::uint64_t(*sections) * kSectionHeaderSize))
            return false;
        for (std::uint16_t i = 0; i < *sections; ++i) {
            const std::uint64_t s = table + i * kSectionHeaderSize;
            // Section header fields: VirtualAddress at 12, VirtualSize at 8, SizeOfRawData at 16
            // and PointerToRawData at 20.
            m_sections.push_back({*m_file.u32(s + 12), *m_file.u32(s + 8), *m_file.u32(s + 16),
                                  *m_file.u32(s + 20)});
        }
        return true;
    }

    // The file bytes from a relative virtual address to the end of its section's raw data.
    std::optional<Bytes> at(std::uint32_t rva) const
    {
        for (const Section &s : m_sections) {
            // Sections are matched by raw size, and the first section that holds the address wins.
            // For example, a section at 0x3000 with 0x200 raw bytes maps rva 0x3010 to 0x1F0 bytes
            // starting at its raw pointer plus 0x10.
            if (rva < s.virtualAddress)
                continue;
            const std::uint64_t into = rva - s.virtualAddress;
            if (into >= s.rawSize)
                continue;
            // A section whose raw data does not lie wholly in the file is not read at all.
            if (!m_file.has(s.rawPointer, s.rawSize))
                return std::nullopt;
            return Bytes(m_file.sub(std::uint64_t(s.rawPointer) + into, s.rawSize - into));
        }
        return std::nullopt;
    }

    std::uint32_t resourceRva() const { return m_resourceRva; }

private:
    Bytes m_file;
    std::uint32_t m_resourceRva = 0;
    std::vector<Section> m_sections;
};

// One level of the resource tree: the entry with `id`, or the first entry when id is empty.
// Answers the entry's offset field (relative to the resource root).
std::optional<std::uint32_t> findEntry(const Bytes &resources, std::uint32_t directory,
                                       std::optional<std::uint32_t> id)
{
    // A directory's 16-byte header holds the count of named entries at 12 and of id entries at 14.
    // The 8-byte entries follow it.
    const auto named = resources.u16(std::uint64_t(directory) + 12);
    const auto ids = resources.u16(std::uint64_t(directory) + 14);
    if (!named || !ids)
        return std::nullopt;
    const std::uint32_t count = std::uint32_t(*named) + *ids;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = std::uint64_t(directory) + kDirectoryHeaderSize +
                                    std::uint64_t(i) * kDirectoryEntrySize;
        const auto name = resources.u32(entry);
        const auto offset = resources.u32(entry + 4);
        if (!name || !offset)
            return std::nullopt;
        // Named entries carry the high bit in their name field, so they never match an id. With no
        // id, the first entry is taken, named or not.
        if (!id || (!(*name & kHighBit) && *name == *id))
            return offset;
    }
    return std::nullopt;
}

std::optional<Bytes> versionResource(const PeImage &image)
{
    const auto resources = image.at(image.resourceRva());
    if (!resources)
        return std::nullopt;
    // Type, then name and language: two directories, then a data entry.
    std::uint32_t directory = 0;
    // Level 0 picks the version type; levels 1 and 2 take the first name and the first language.
    const std::optional<std::uint32_t> levels[] = {kVersionResourceType, std::nullopt,
                                                   std::nullopt};
    for (int level = 0; level < 3; ++level) {
        const auto offset = findEntry(*resources, directory, levels[level]);
        if (!offset)
            return std::nullopt;
        const bool isDirectory = *offset & kHighBit;
        // The first two levels must lead to subdirectories and the third to a data entry; anything
        // else answers nullopt.
        if (isDirectory != (level < 2))
            return std::nullopt;
        // The high bit is cleared, so the next step uses the plain offset from the resource root.
        directory = *offset & ~kHighBit;
    }
    // The data entry holds an RVA and a size. The RVA is relative to the image, not to the
    // resource section, so it is resolved through the section table again.
    const auto dataRva = resources->u32(directory);
    const auto dataSize = resources->u32(std::uint64_t(directory) + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    const auto data = image.at(*dataRva);
    // The declared size must fit within the rest of the section's raw data.
    if (!data || !data->has(0, *dataSize))
        return std::nullopt;
    return Bytes(data->sub(0, *dataSize));
}

void appendUtf8(std::string &out, std::uint32_t cp)
{
    // Standard UTF-8 encoding by code point range; for example, 0xE9 gives the bytes 0xC3 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A zero-terminated UTF-16 text from `offset`, ending before `end`; answers the offset after
// the terminator, or nullopt when the text runs to `end` without one.
std::optional<std::uint64_t> readText(const Bytes &bytes, std::uint64_t offset, std::uint64_t end,
                                      std::string &out)
{
    constexpr std::uint32_t kReplacement = 0xFFFD;
    while (offset + 2 <= end) {
        const std::uint16_t unit = *bytes.u16(offset);
        offset += 2;
        if (unit == 0)
            return offset;
        // A high surrogate followed by a low one forms one code point: 0xD83D 0xDE00 gives
        // 0x1F600. A surrogate without its partner becomes U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && offset + 2 <= end) {
            const std::uint16_t low = *bytes.u16(offset);
            if (low >= 0xDC00 && low < 0xE000) {
                offset += 2;
                appendUtf8(out, 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u));
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
    // Characters decoded before reaching `end` stay in `out`, even though no offset is answered.
    return std::nullopt;
}

std::uint64_t align4(std::uint64_t offset)
{
    // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
    return (offset + 3) & ~std::uint64_t(3);
}

// One block of the version resource: header, key, value, then its children up to `end`.
struct Block
{
    std::string key;
    // Where the value starts: after the key's terminator, aligned to 4.
    std::uint64_t valueOffset = 0;
    // As declared in the header. Only the root block's value length is used, and then as a byte
    // count.
    std::uint16_t valueLength = 0;
    std::uint64_t end = 0;
};

std::optional<Block> readBlock(const Bytes &bytes, std::uint64_t offset, std::uint64_t parentEnd)
{
    const auto length = bytes.u16(offset);
    const auto valueLength = bytes.u16(offset + 2);
    // The length must cover at least the six-byte header and end inside the parent. The type word
    // is not read, and the key starts right after the header.
    if (!length || !valueLength || *length < kBlockHeaderSize || offset + *length > parentEnd)
        return std::nullopt;
    Block block;
    block.end = offset + *length;
    block.valueLength = *valueLength;
    const auto afterKey = readText(bytes, offset + kBlockHeaderSize, block.end, block.key);
    if (!afterKey)
        return std::nullopt;
    block.valueOffset = align4(*afterKey);
    return block;
}

// Calls visit(child) for each child starting at `offset`; false when a child is unreadable.
template <typename Visit>
bool forEachChild(const Bytes &bytes, std::uint64_t offset, std::uint64_t end, Visit visit)
{
    // Children start on 4-byte boundaries. The walk stops when no full header fits before `end`,
    // so trailing padding is allowed.
    for (offset = align4(offset); offset + kBlockHeaderSize <= end;) {
        const auto child = readBlock(bytes, offset, end);
        if (!child)
            return false;
        // A visitor answers false to stop the walk and make it fail.
        if (!visit(*child))
            return false;
        offset = align4(child->end);
    }
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // ranges::equal also compares lengths, so "Comment" and "Comments" differ. Only ASCII letters
    // are folded.
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

// Order of the lines() output; a string whose key is not listed here is never printed.
const std::array<std::string_view, 13> PeVersionInfo::kStandardEntries = {
    "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments",
    "FileExtents",     "FileOpenName",     "MIMEType"};

std::optional<PeVersionInfo> PeVersionInfo::read(std::span<const std::uint8_t> file,
                                                 std::string_view table)
{
    PeImage image{Bytes(file)};
    if (!image.parse())
        return std::nullopt;
    const auto resource = versionResource(image);
    if (!resource)
        return std::nullopt;
    const Bytes &bytes = *resource;
    const auto root = readBlock(bytes, 0, bytes.size());
    // The root's value is the fixed file information. Its byte length must fit inside the root,
    // and the children start after it.
    if (!root || root->key != "VS_VERSION_INFO" ||
        root->valueOffset + root->valueLength > root->end)
        return std::nullopt;

    std::optional<PeVersionInfo> found;
    const bool readable = forEachChild(
        bytes, root->valueOffset + root->valueLength, root->end, [&](const Block &info) {
            // Blocks other than StringFileInfo are skipped. Once a table is found, later blocks
            // are still parsed, so an unreadable one after it still fails the whole read.
            if (info.key != "StringFileInfo" || found)
                return true;
            return forEachChild(bytes, info.valueOffset, info.end, [&](const Block &strings) {
                // The table key is compared with `table` ignoring ASCII case; if the first
                // StringFileInfo has no match, the next one is searched.
                if (!equalsNoCase(strings.key, table) || found)
                    return true;
                PeVersionInfo result;
                const bool ok =
                    forEachChild(bytes, strings.valueOffset, strings.end, [&](const Block &s) {
                        // A block with no room after its key keeps an empty value. A value without
                        // a terminator keeps the text read up to the block's end.
                        std::string value;
                        // The value runs to its terminator or the block's end; its declared
                        // length is not trusted.
                        if (s.valueOffset < s.end)
                            readText(bytes, s.valueOffset, s.end, value);
                        result.strings.emplace_back(s.key, std::move(value));
                        return true;
                    });
                // A table with an unreadable string is not kept, and its failure ends the walk.
                if (ok)
                    found = std::move(result);
                return ok;
            });
        });
    // Any unreadable block answers nullopt, as does a file with no matching table.
    if (!readable)
        return std::nullopt;
    return found;
}

std::optional<std::string> PeVersionInfo::value(std::string_view key) const
{
    for (const auto &[k, v] : strings) {
        // Keys compare without ASCII case, and with duplicates the first wins.
        if (equalsNoCase(k, key))
            return v;
    }
    return std::nullopt;
}

std::vector<std::string> PeVersionInfo::lines() const
{
    std::vector<std::string> out;
    for (const std::string_view name : kStandardEntries) {
        // Uses the list's spelling of the name, not the file's.
        if (const auto v = value(name))
            out.push_back(std::string(name) + '=' + *v);
    }
    return out;
}

std::string PeVersionInfo::listing(std::span<const std::uint8_t> file)
{
    const auto info = read(file);
    // kNotFound stands for any failure to read the version strings.
    if (!info)
        return std::string(kNotFound);
    std::string text;
    for (const std::string &line : info->lines()) {
        // Joined with "\r\n" and no trailing break. A file with none of the standard entries gives
        // an empty string.
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}
