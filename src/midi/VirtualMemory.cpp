#include "midi/VirtualMemory.h"
#include "midi/MidiErrors.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundToPages(std::size_t bytes)
{
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

TVirtualMemory::TVirtualMemory(std::int32_t capacity, std::int32_t initialSize)
    : m_capacity(capacity < 0 ? 0 : capacity)
{
    m_reserved = roundToPages(static_cast<std::size_t>(m_capacity));
    if (m_reserved > 0) {
        // Address space only: no page is readable, writable or backed until committed.
        void *range = mmap(nullptr, m_reserved, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
            throw EVirtualMemory("Cannot reserve memory");
        m_base = static_cast<std::uint8_t *>(range);
    }
    if (initialSize > 0) {
        try {
            setSize(initialSize);
        } catch (...) {
            munmap(m_base, m_reserved);
            throw;
        }
    }
}

TVirtualMemory::~TVirtualMemory()
{
    if (m_base)
        munmap(m_base, m_reserved);
}

void TVirtualMemory::setSize(std::int32_t n)
{
    if (n == m_size)
        return;
    if (n > m_capacity)
        throw EVirtualMemory("Size exceeds capacity");
    if (n < 0)
        throw EVirtualMemory("Invalid size");
    const std::size_t needed = roundToPages(static_cast<std::size_t>(n));
    if (needed > m_committed) {
        if (mprotect(m_base + m_committed, needed - m_committed, PROT_READ | PROT_WRITE) != 0)
            throw EVirtualMemory("Cannot commit memory");
        // The bytes are written right after: back the pages in one call rather than a fault
        // per page. Only a hint; kernels without it fault the pages in as usual.
        madvise(m_base + m_committed, needed - m_committed, MADV_POPULATE_WRITE);
        m_committed = needed;
    }
    m_size = n;
}

bool TVirtualMemory::fits(const std::uint8_t *position, std::int64_t count) const
{
    if (!m_base || position < m_base || count < 0)
        return false;
    return (position - m_base) + count <= m_size;
}
