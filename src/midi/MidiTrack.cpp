/*
 * Parses one track chunk into fixed-size TMidiEvent records in a page-committed store. Meta and
 * SysEx payloads go into a separate byte vector, and each record points into it by a 32-bit offset
 * kept in m_data plus a length in m_length. ChunkCursor bounds-checks every read, readChunk
 * validates running status, SysEx continuation and End of Track while writing records, and
 * growStore commits the store in steps. FindEvent binary-searches the time-sorted records.
 * InsertEvent stores any block, and insertRecord uses FindEvent to place the record, stretching a
 * closing End of Track and shifting later records up.
 */
#include "midi/MidiTrack.h"
#include "midi/MidiData.h"
#include "midi/MidiErrors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// These are the texts of the errors the user sees.
const char *const kTruncated = "Track data ends inside an event";
const char *const kTimeRange = "Event time out of range";
const char *const kMetaTooLong = "Meta event too long";
const char *const kSysExTooLong = "Sysex event too long";

// The 16-bit length field holds a meta event's type byte plus its data.
constexpr std::uint64_t kMaxMetaData = 0xFFFF - 1;
// A SysEx length covers only its data, so the whole 16-bit range is allowed.
constexpr std::uint64_t kMaxSysExData = 0xFFFF;
// Lengths and delta times are read without a byte limit; this ceiling keeps the arithmetic
// in range while staying above every value the checks accept.
constexpr std::uint64_t kQuantityCeiling = std::uint64_t(1) << 40;

[[noreturn]] void truncated()
{
    throw EMidiData(kTruncated);
}

// Reads one chunk's bytes; every read is checked against its end.
class ChunkCursor
{
public:
    explicit ChunkCursor(std::span<const std::uint8_t> chunk)
        : m_at(chunk.data()), m_end(chunk.data() + chunk.size())
    {
    }

    bool atEnd() const { return m_at == m_end; }
    // m_at never passes m_end, so the difference is non-negative before it widens to 64 bits.
    bool has(std::uint64_t count) const { return std::uint64_t(m_end - m_at) >= count; }
    std::uint8_t byte()
    {
        if (m_at == m_end) [[unlikely]]
            truncated();
        return *m_at++;
    }
    std::uint64_t quantity()
    {
        // Nearly all delta times and lengths take one or two bytes: read those without a
        // branch on which, since music mixes them unpredictably.
        if (m_end - m_at >= 2) [[likely]] {
            const unsigned first = m_at[0];
            const unsigned second = m_at[1];
            // two is 1 when the first byte continues, and the fast path is taken unless both bytes
            // continue. Bytes 0x81 0x00 join to 128, while a first byte below 0x80 is returned
            // alone.
            const unsigned two = first >> 7;
            if ((two & (second >> 7)) == 0) [[likely]] {
                m_at += 1 + two;
                const unsigned joined = (first & 0x7F) << 7 | second;
                return two ? joined : first;
            }
        }
        std::uint64_t value = 0;
        std::uint8_t c;
        do {
            c = byte();
            // Saturates at the ceiling, so a long run of continuation bytes cannot overflow and
            // still fails the length and time checks.
            value = std::min(value * 128 + (c & 0x7F), kQuantityCeiling);
        } while (c >= 0x80);
        return value;
    }
    std::span<const std::uint8_t> take(std::uint64_t count)
    {
        if (!has(count)) [[unlikely]]
            truncated();
        const std::span<const std::uint8_t> taken(m_at, count);
        m_at += count;
        return taken;
    }
    // Stops at the end when count runs past it: a meta event running past its chunk ends the
    // first pass there and is reported by the second, which copies its data.
    void skip(std::uint64_t count) { m_at = has(count) ? m_at + count : m_end; }

private:
    const std::uint8_t *m_at;
    const std::uint8_t *m_end;
};

bool isEndOfTrack(const TMidiEvent &event, std::span<const std::uint8_t> block)
{
    // block[0] is the meta type byte stored ahead of the data.
    return event.isMeta() && !block.empty() && block[0] == MidiMeta::kEndOfTrack;
}

} // namespace

// Reserves the whole capacity with nothing committed; readChunk and insertRecord commit records as
// they grow the store.
TMidiTrack::TMidiTrack(TMidiData *owner) : m_owner(owner), m_store(kCapacityBytes, 0)
{
}

TMidiEvent &TMidiTrack::record(std::int32_t index) const
{
    // Unchecked: index must lie within the committed size of the store.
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
    // The offset is copied out because the packed record gives m_data no alignment; an offset or
    // length beyond the blocks yields an empty span.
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
    // Offsets must fit in the 32 bits a record holds.
    if (m_blocks.size() + block.size() > UINT32_MAX)
        throw EMidiData("Too much event data in one track");
    const auto offset = static_cast<std::uint32_t>(m_blocks.size());
    m_blocks.insert(m_blocks.end(), block.begin(), block.end());
    return offset;
}

void TMidiTrack::readChunk(std::span<const std::uint8_t> chunk)
{
    // One walk validates and writes the records straight into the store, which commits pages
    // as it grows and never moves them. The outcome, failures and their order included, is
    // that of counting every event first and filling a store of exactly that size after:
    // the capacity is checked once the whole chunk is validated, and a meta event running past
    // the chunk's end (which ends the walk) is reported after that.
    std::int64_t count = 0;
    std::int64_t time = 0;
    // Stays -1 until the first channel status; meta and SysEx events leave it unchanged.
    int running = -1;
    bool sysExOpen = false;
    bool endSeen = false;
    bool metaPastEnd = false;
    TMidiEvent beyondCapacity; // written to, never kept, once the store is full
    ChunkCursor cursor(chunk);
    while (!cursor.atEnd()) {
        // Bytes after an End of Track are an error, but the End of Track itself may close the
        // chunk.
        if (endSeen)
            throw EMidiData("Unexpected end of track");
        time += static_cast<std::int64_t>(cursor.quantity());
        // A quantity is at most 2^40, so the 64-bit sum cannot wrap before this check.
        if (time > INT32_MAX)
            throw EMidiData(kTimeRange);
        const std::uint8_t b = cursor.byte();
        // An unterminated SysEx may only be followed by a continuation packet.
        if (sysExOpen && b != MidiStatus::kSysExContinuation)
            throw EMidiData("Error in Sysex");
        const bool fresh = MidiStatus::isStatus(b);
        if (!fresh && running < 0)
            throw EMidiData("Error in Running Status");
        // Under running status, b is already the first data byte of the event.
        const std::uint8_t status = fresh ? b : std::uint8_t(running);

        // Events beyond kMaxEvents are written to the scratch record so the walk keeps validating;
        // their count is reported after the loop.
        TMidiEvent *event = &beyondCapacity;
        if (count < kMaxEvents) {
            const std::int64_t needed = (count + 1) * std::int64_t(sizeof(TMidiEvent));
            if (needed > m_store.size())
                growStore(needed);
            event = &record(static_cast<std::int32_t>(count));
        }
        *event = TMidiEvent(static_cast<std::int32_t>(time), status);
        ++count;

        if (MidiStatus::isChannel(status)) {
            const std::uint8_t first = fresh ? cursor.byte() : b;
            if (fresh)
                running = status;
            event->m_data[0] = first;
            if (channelDataBytes(status) == 2)
                event->m_data[1] = cursor.byte();
            // Both values are taken once, from the first matching event of the chunk.
            if (m_firstProgram < 0 && MidiStatus::kind(status) == MidiStatus::kProgramChange)
                m_firstProgram = first;
            if (m_firstChannel < 0)
                m_firstChannel = MidiStatus::channel(status);
        } else if (status == MidiStatus::kSysEx || status == MidiStatus::kSysExContinuation) {
            const std::uint64_t n = cursor.quantity();
            if (n > kMaxSysExData)
                throw EMidiData(kSysExTooLong);
            // Throws the truncation error when the chunk ends before the declared bytes.
            const auto body = cursor.take(n);
            // An empty body leaves nothing open.
            sysExOpen = n > 0 && body.back() != MidiStatus::kEndOfSysEx;
            // Only the bytes after the length are kept; m_length restores their size.
            const std::uint32_t offset = storeBlock(body);
            event->m_length = static_cast<std::uint16_t>(n);
            std::memcpy(event->m_data, &offset, sizeof offset);
        } else if (status == MidiStatus::kMeta) {
            const std::uint8_t type = cursor.byte();
            // Set before the length check, so anything after the End of Track in the chunk fails
            // on the next turn.
            if (type == MidiMeta::kEndOfTrack)
                endSeen = true;
            const std::uint64_t n = cursor.quantity();
            if (n > kMaxMetaData)
                throw EMidiData(kMetaTooLong);
            // The record stays counted; raising this error after the loop lets a capacity failure
            // come first.
            if (!cursor.has(n)) {
                metaPastEnd = true;
                cursor.skip(n);
                continue;
            }
            // The type byte and the data are appended back to back, so this offset starts one
            // block of n + 1 bytes.
            const std::uint32_t offset = storeBlock({&type, 1});
            storeBlock(cursor.take(n));
            event->m_length = static_cast<std::uint16_t>(n + 1);
            std::memcpy(event->m_data, &offset, sizeof offset);
            // A later name event replaces the index of an earlier one.
            if (type == MidiMeta::kTrackName)
                m_nameIndex = static_cast<std::int32_t>(count - 1);
        }
    }
    if (count > kMaxEvents)
        throw EVirtualMemory("Size exceeds capacity");
    if (metaPastEnd)
        throw std::runtime_error("Error in second parse pass");
    m_count = static_cast<std::int32_t>(count);
    // The size drops to exactly the records; pages committed beyond it stay committed.
    m_store.setSize(m_count * std::int32_t(sizeof(TMidiEvent)));

    // A chunk without an End of Track gets one at the time of its last event, or at 0 when it is
    // empty.
    if (!endSeen) {
        const std::uint8_t end = MidiMeta::kEndOfTrack;
        InsertEvent(static_cast<std::int32_t>(time), MidiStatus::kMeta, {&end, 1});
    }
}

void TMidiTrack::growStore(std::int64_t needed)
{
    // By 1,024 records; near the capacity, to what is left of it.
    const std::int64_t wholeCapacity = std::int64_t(kMaxEvents) * sizeof(TMidiEvent);
    // With 11-byte records, a step adds 11264 bytes. When that passes the capacity but the request
    // fits, the store takes the largest whole number of records instead.
    std::int64_t grown = std::int64_t(m_store.size()) + kGrowBytes;
    if (grown > m_store.capacity() && needed <= wholeCapacity)
        grown = wholeCapacity;
    // Reached only when more than kMaxEvents records are requested.
    if (grown > m_store.capacity())
        throw EVirtualMemory("Size exceeds capacity");
    m_store.setSize(static_cast<std::int32_t>(grown));
}

std::int32_t TMidiTrack::FindEvent(std::int32_t ticks, TFindMode mode) const
{
    std::int32_t low = 0;
    std::int32_t high = m_count - 1;
    std::int32_t middle = 0;
    while (low <= high) {
        // On a miss, the last probe sits at or one before the first record not earlier than ticks;
        // the walk below settles on that record.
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
    // This is also the answer for an empty track, where index stays 0.
    if (index >= m_count)
        return -1;
    if (record(index).m_time == ticks) {
        // With times 0, 10, 10, 20: ticks 10 finds index 1 with FirstOfRun and 2 with LastOfRun,
        // ticks 15 finds 3, and ticks 25 finds -1.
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
    // The offset is the current end of the blocks, where no bytes of this event are stored.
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
    // The 16-bit length here includes a meta event's type byte.
    if (block.size() > 0xFFFF)
        throw EMidiData(body.isMeta() ? kMetaTooLong : kSysExTooLong);
    body.m_length = static_cast<std::uint16_t>(block.size());
    const std::size_t blocksBefore = m_blocks.size();
    const std::uint32_t offset = storeBlock(block);
    std::memcpy(body.m_data, &offset, sizeof offset);
    try {
        return insertRecord(ticks, body);
    } catch (...) {
        // Drops the block just appended, so a failed insert leaves the blocks as they were.
        m_blocks.resize(blocksBefore);
        throw;
    }
}

TMidiEvent &TMidiTrack::insertRecord(std::int32_t ticks, const TMidiEvent &body)
{
    if (m_count > 0) {
        TMidiEvent &last = record(m_count - 1);
        // A closing End of Track moves up to the new time, so it stays last and the records stay
        // sorted.
        if (isEndOfTrack(last, eventData(last)) && last.m_time < ticks)
            last.m_time = ticks;
    }
    const std::int64_t needed = std::int64_t(m_count + 1) * std::int64_t(sizeof(TMidiEvent));
    if (needed > m_store.size())
        growStore(needed);
    std::int32_t at = 0;
    if (m_count > 0) {
        // When every record lies before ticks and no End of Track was stretched, FindEvent gives
        // -1 and nothing is inserted.
        const std::int32_t found = FindEvent(ticks, TFindMode::LastOfRun);
        if (found < 0)
            throw EMidiData("System error inserting event");
        at = found;
        const TMidiEvent &there = record(found);
        // With times 0, 10, 10 and an End of Track at 20: inserting at 10 finds 2 and goes to 3,
        // and inserting at 15 finds 3 and goes before it. Inserting at 20 finds the End of Track
        // and takes its place, pushing it to 4.
        if (there.m_time == ticks) {
            const bool closingEnd = found == m_count - 1 && isEndOfTrack(there, eventData(there));
            if (!closingEnd)
                at = found + 1;
        }
        // memmove is used because source and destination overlap; the store was already grown for
        // one more record.
        std::memmove(&record(at + 1), &record(at), std::size_t(m_count - at) * sizeof(TMidiEvent));
    }
    TMidiEvent &event = record(at);
    event = body;
    event.m_time = ticks;
    ++m_count;
    // The name record shifts when it lies at or after the insertion point.
    if (m_nameIndex >= at)
        ++m_nameIndex;
    if (m_owner)
        m_owner->markModified();
    return event;
}
