#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The string table of the version resource (VS_VERSIONINFO) of a PE file, PE32 or PE32+,
// read from the file's bytes alone. No Qt: the fuzzer builds it by itself.
//
// The files come from any folder, so nothing in them is trusted: every offset, length and
// count is checked against the bytes it claims before it is used, the resource tree is walked
// to its fixed depth (type, name, language) and every version block must lie inside its
// parent and move the walk forward. Anything else answers "no version information".
struct PeVersionInfo
{
    // The entries read for the listing, in this order.
    static const std::array<std::string_view, 13> kStandardEntries;
    static constexpr std::string_view kNotFound = "No FileVersionInfo found";

    // Key and value, UTF-8, in file order.
    std::vector<std::pair<std::string, std::string>> strings;

    // The string table `table` (language and code page in hex, compared without case) of the
    // first version resource; nullopt when the file has none or it cannot be read.
    static std::optional<PeVersionInfo> read(std::span<const std::uint8_t> file,
                                             std::string_view table = "040904E4");

    // The value of a key (compared without case), nullopt when absent.
    std::optional<std::string> value(std::string_view key) const;
    // One line "Name=Value" for each standard entry present, in the standard order.
    std::vector<std::string> lines() const;
    // The lines joined with CR LF, or kNotFound for a file without readable information.
    static std::string listing(std::span<const std::uint8_t> file);
};
