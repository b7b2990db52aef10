#include "midi/MidiTrack.h"
#include "midi/MidiData.h"
#include "midi/MidiErrors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

const char *const kTruncated = "Track data ends inside an event";
const char *const kTimeRange = "Event time out of range";
const char *const kMetaTooLong = "Meta event too long";
const char *const kSysExTooLong = "Sysex event too long";

// The 16-bit length field holds a meta event's type byte plus its data.
constexpr std::uint64_t kMaxMetaData = 0xFFFF - 1;
constexpr std::uint64_t kMaxSysExData = 0xFFFF;
// Lengths and delta times are read without a byte limit; this ceiling keeps the arithmetic
// in range while staying above every value the checks accept.
constexpr std::uint64_t kQuantityCeiling = std::uint64_t(1) << 40;

// Reads one chunk's bytes; every read but a meta event's skip is checked against its end.
class ChunkCursor
{
public:
    explicit ChunkCursor(std::span<const std::uint8_t> chunk) : m_chunk(chunk) {}

    bool atEnd() const { return m_pos >= m_chunk.size(); }
    std::size_t position() const { return m_pos; }
    bool has(std::uint64_t count) const
    {
        return m_pos <= m_chunk.size() && m_chunk.size() - m_pos >= count;
    }
    std::uint8_t byte()
    {
        if (m_pos >= m_chunk.size())
            throw EMidiData(kTruncated);
        return m_chunk[m_pos++];
    }
    std::uint64_t quantity()
    {
        std::uint64_t value = 0;
        std::uint8_t c;
        do {
            c = byte();
            value = std::min(value * 128 + (c & 0x7F), kQuantityCeiling);
        } while (c >= 0x80);
        return value;
    }
    std::span<const std::uint8_t> take(std::uint64_t count)
    {
        const auto taken = m_chunk.subspan(m_pos, count);
        m_pos += count;
        return taken;
    }
    // May step past the end: a meta event running past its chunk is reported by the second
    // pass, which copies its data.
    void skip(std::uint64_t count) { m_pos += count; }

private:
    std::span<const std::uint8_t> m_chunk;
    std::size_t m_pos = 0;
};

bool isEndOfTrack(const TMidiEvent &event, std::span<const std::uint8_t> block)
{
    return event.isMeta() && !block.empty() && block[0] == MidiMeta::kEndOfTrack;
}

} // namespace

TMidiTrack::TMidiTrack(TMidiData *owner) : m_owner(owner), m_store(kCapacityBytes, 0)
{
}

TMidiEvent &TMidiTrack::record(std::int32_t index) const
{
    return reinterpret_cast<TMidiEvent *>(m_store.base())[index];
}

const TMidiEvent &TMidiTrack::GetEvent(std::int32_t index) const
{
    if (index < 0 || index >= m_count)
        throw std::runtime_error("Invalid event no");
    return record(index);
}

std::span<const TMidiEvent> TMidiTrack::events() const
{
    if (m_count == 0)
        return {};
    return {reinterpret_cast<const TMidiEvent *>(m_store.base()), std::size_t(m_count)};
}

std::span<const std::uint8_t> TMidiTrack::eventData(const TMidiEvent &event) const
{
    if (!event.hasBlock())
        return {};
    std::uint32_t offset;
    std::memcpy(&offset, event.m_data, sizeof offset);
    if (std::uint64_t(offset) + event.m_length > m_blocks.size())
        return {};
    return std::span<const std::uint8_t>(m_blocks).subspan(offset, event.m_length);
}

const TMidiEvent *TMidiTrack::nameEvent() const
{
    return m_nameIndex >= 0 ? &record(m_nameIndex) : nullptr;
}

std::size_t TMidiTrack::committedBytes() const
{
    return m_store.committedBytes() + m_blocks.capacity();
}

std::uint32_t TMidiTrack::storeBlock(std::span<const std::uint8_t> block)
{
    if (m_blocks.size() + block.size() > UINT32_MAX)
        throw EMidiData("Too much event data in one track");
    const auto offset = static_cast<std::uint32_t>(m_blocks.size());
    m_blocks.insert(m_blocks.end(), block.begin(), block.end());
    return offset;
}

void TMidiTrack::readChunk(std::span<const std::uint8_t> chunk)
{
    // Pass one validates and counts, so the store is sized once and records never move.
    std::int64_t count = 0;
    std::uint64_t blockBytes = 0;
    std::int64_t time = 0;
    int running = -1;
    bool sysExOpen = false;
    bool endSeen = false;
    ChunkCursor cursor(chunk);
    while (!cursor.atEnd()) {
        if (endSeen)
            throw EMidiData("Unexpected end of track");
        ++count;
        time += static_cast<std::int64_t>(cursor.quantity());
        if (time > INT32_MAX)
            throw EMidiData(kTimeRange);
        const std::uint8_t b = cursor.byte();
        if (sysExOpen && b != MidiStatus::kSysExContinuation)
            throw EMidiData("Error in Sysex");
        const bool fresh = b >= 0x80;
        if (!fresh && running < 0)
            throw EMidiData("Error in Running Status");
        const std::uint8_t status = fresh ? b : std::uint8_t(running);
        if (status < 0xF0) {
            const std::uint8_t first = fresh ? cursor.byte() : b;
            if (fresh)
                running = status;
            if (channelDataBytes(status) == 2)
                cursor.byte();
            if (m_firstProgram < 0 && (status & 0xF0) == MidiStatus::kProgramChange)
                m_firstProgram = first;
            if (m_firstChannel < 0)
                m_firstChannel = status & 0x0F;
        } else if (status == MidiStatus::kSysEx || status == MidiStatus::kSysExContinuation) {
            const std::uint64_t n = cursor.quantity();
            if (n > kMaxSysExData)
                throw EMidiData(kSysExTooLong);
            if (!cursor.has(n))
                throw EMidiData(kTruncated);
            // An empty body leaves nothing open.
            const auto body = cursor.take(n);
            sysExOpen = n > 0 && body.back() != 0xF7;
            blockBytes += n;
        } else if (status == MidiStatus::kMeta) {
            if (cursor.byte() == MidiMeta::kEndOfTrack)
                endSeen = true;
            const std::uint64_t n = cursor.quantity();
            if (n > kMaxMetaData)
                throw EMidiData(kMetaTooLong);
            cursor.skip(n);
            blockBytes += n + 1;
        }
    }
    if (count * std::int64_t(sizeof(TMidiEvent)) > m_store.capacity())
        throw EVirtualMemory("Size exceeds capacity");
    m_store.setSize(static_cast<std::int32_t>(count * sizeof(TMidiEvent)));
    m_blocks.reserve(blockBytes + (endSeen ? 0 : 1));

    // Pass two fills the records along the same walk.
    try {
        ChunkCursor fill(chunk);
        std::int32_t at = 0;
        std::int32_t now = 0;
        running = -1;
        while (!fill.atEnd()) {
            now += static_cast<std::int32_t>(fill.quantity());
            const std::uint8_t b = fill.byte();
            const bool fresh = b >= 0x80;
            const std::uint8_t status = fresh ? b : std::uint8_t(running);
            TMidiEvent &event = record(at);
            event = TMidiEvent(now, status);
            m_count = ++at;
            if (status < 0xF0) {
                event.m_data[0] = fresh ? fill.byte() : b;
                if (fresh)
                    running = status;
                if (channelDataBytes(status) == 2)
                    event.m_data[1] = fill.byte();
            } else if (status == MidiStatus::kSysEx || status == MidiStatus::kSysExContinuation) {
                const std::uint64_t n = fill.quantity();
                const std::uint32_t offset = storeBlock(fill.take(n));
                event.m_length = static_cast<std::uint16_t>(n);
                std::memcpy(event.m_data, &offset, sizeof offset);
            } else if (status == MidiStatus::kMeta) {
                const std::uint8_t type = fill.byte();
                const std::uint64_t n = fill.quantity();
                if (!fill.has(n))
                    throw std::out_of_range("Move memory out of bounds!");
                const std::uint32_t offset = storeBlock({&type, 1});
                storeBlock(fill.take(n));
                event.m_length = static_cast<std::uint16_t>(n + 1);
                std::memcpy(event.m_data, &offset, sizeof offset);
                if (type == MidiMeta::kTrackName)
                    m_nameIndex = at - 1;
            }
        }
    } catch (const std::exception &) {
        throw std::runtime_error("Error in second parse pass");
    }

    if (!endSeen) {
        const std::uint8_t end = MidiMeta::kEndOfTrack;
        InsertEvent(static_cast<std::int32_t>(time), MidiStatus::kMeta, {&end, 1});
    }
}

std::int32_t TMidiTrack::FindEvent(std::int32_t ticks, TFindMode mode) const
{
    std::int32_t low = 0;
    std::int32_t high = m_count - 1;
    std::int32_t middle = 0;
    while (low <= high) {
        middle = low + (high - low) / 2;
        const std::int32_t time = record(middle).m_time;
        if (ticks > time)
            low = middle + 1;
        else if (ticks < time)
            high = middle - 1;
        else
            break;
    }
    std::int32_t index = middle;
    while (index < m_count && record(index).m_time < ticks)
        ++index;
    if (index >= m_count)
        return -1;
    if (record(index).m_time == ticks) {
        if (mode == TFindMode::FirstOfRun) {
            while (index > 0 && record(index - 1).m_time == ticks)
                --index;
        } else if (mode == TFindMode::LastOfRun) {
            while (index + 1 < m_count && record(index + 1).m_time == ticks)
                ++index;
        }
    }
    return index;
}

const TMidiEvent &TMidiTrack::InsertEvent(std::int32_t ticks, std::uint8_t status,
                                          std::uint8_t data1, std::uint8_t data2)
{
    TMidiEvent body(ticks, status, data1, data2);
    if (body.hasBlock()) {
        // A meta or SysEx status without data: an empty block.
        const auto offset = static_cast<std::uint32_t>(m_blocks.size());
        std::memcpy(body.m_data, &offset, sizeof offset);
    }
    return insertRecord(ticks, body);
}

const TMidiEvent &TMidiTrack::InsertEvent(std::int32_t ticks, std::uint8_t status,
                                          std::span<const std::uint8_t> block)
{
    TMidiEvent body(ticks, status);
    if (!body.hasBlock())
        throw EMidiData("Only meta and Sysex events carry a data block");
    if (block.size() > 0xFFFF)
        throw EMidiData(body.isMeta() ? kMetaTooLong : kSysExTooLong);
    body.m_length = static_cast<std::uint16_t>(block.size());
    const std::size_t blocksBefore = m_blocks.size();
    const std::uint32_t offset = storeBlock(block);
    std::memcpy(body.m_data, &offset, sizeof offset);
    try {
        return insertRecord(ticks, body);
    } catch (...) {
        m_blocks.resize(blocksBefore);
        throw;
    }
}

TMidiEvent &TMidiTrack::insertRecord(std::int32_t ticks, const TMidiEvent &body)
{
    if (m_count > 0) {
        TMidiEvent &last = record(m_count - 1);
        if (isEndOfTrack(last, eventData(last)) && last.m_time < ticks)
            last.m_time = ticks;
    }
    const std::int64_t needed = std::int64_t(m_count + 1) * std::int64_t(sizeof(TMidiEvent));
    if (needed > m_store.size()) {
        // Grow by 1,024 records; near the capacity, take what is left of it.
        const std::int64_t wholeCapacity = std::int64_t(kMaxEvents) * sizeof(TMidiEvent);
        std::int64_t grown = std::int64_t(m_store.size()) + kGrowBytes;
        if (grown > m_store.capacity() && needed <= wholeCapacity)
            grown = wholeCapacity;
        m_store.setSize(static_cast<std::int32_t>(grown));
    }
    std::int32_t at = 0;
    if (m_count > 0) {
        const std::int32_t found = FindEvent(ticks, TFindMode::LastOfRun);
        if (found < 0)
            throw EMidiData("System error inserting event");
        at = found;
        const TMidiEvent &there = record(found);
        if (there.m_time == ticks) {
            const bool closingEnd = found == m_count - 1 && isEndOfTrack(there, eventData(there));
            if (!closingEnd)
                at = found + 1;
        }
        std::memmove(&record(at + 1), &record(at), std::size_t(m_count - at) * sizeof(TMidiEvent));
    }
    TMidiEvent &event = record(at);
    event = body;
    event.m_time = ticks;
    ++m_count;
    if (m_nameIndex >= at)
        ++m_nameIndex;
    if (m_owner)
        m_owner->markModified();
    return event;
}
