#pragma once

#include <cstddef>
#include <cstdint>

// A byte store that reserves its whole capacity of address space once and commits pages only as
// it grows, so the bytes never move: references into it stay valid for its whole life.
// Not copyable; the range is released when the store is destroyed.
class TVirtualMemory
{
public:
    // Reserves capacity bytes and commits initialSize of them (EVirtualMemory when either fails).
    explicit TVirtualMemory(std::int32_t capacity, std::int32_t initialSize = 0);
    ~TVirtualMemory();
    TVirtualMemory(const TVirtualMemory &) = delete;
    TVirtualMemory &operator=(const TVirtualMemory &) = delete;

    std::uint8_t *base() const { return m_base; }
    std::int32_t size() const { return m_size; }
    std::int32_t capacity() const { return m_capacity; }
    // Bytes of whole pages made readable and writable so far.
    std::size_t committedBytes() const { return m_committed; }

    // Grows the usable size to n bytes. Beyond the capacity: EVirtualMemory "Size exceeds
    // capacity" and nothing changes. The store never shrinks; a smaller n only lowers size.
    void setSize(std::int32_t n);
    // True when count bytes from position lie inside the usable size.
    bool fits(const std::uint8_t *position, std::int64_t count) const;

private:
    std::uint8_t *m_base = nullptr;
    std::int32_t m_size = 0;
    std::int32_t m_capacity = 0;
    std::size_t m_reserved = 0;
    std::size_t m_committed = 0;
};
