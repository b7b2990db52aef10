#pragma once

#include <bit>
#include <cstdint>

// Fixed-width fields of the library files are little-endian. These helpers read and write them
// byte by byte, so the layouts never depend on the host's byte order or a compiler's packing.
namespace le {

inline std::uint32_t getU32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::int32_t getI32(const std::uint8_t *p)
{
    return std::int32_t(getU32(p));
}

inline void putU32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline void putI32(std::uint8_t *p, std::int32_t v)
{
    putU32(p, std::uint32_t(v));
}

inline double getF64(const std::uint8_t *p)
{
    const std::uint64_t bits = std::uint64_t(getU32(p)) | std::uint64_t(getU32(p + 4)) << 32;
    return std::bit_cast<double>(bits);
}

inline void putF64(std::uint8_t *p, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    putU32(p, std::uint32_t(bits));
    putU32(p + 4, std::uint32_t(bits >> 32));
}

} // namespace le
