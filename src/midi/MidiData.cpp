/*
 * Loads a Standard MIDI File into TMidiData, either from a file on disk or from bytes in memory,
 * through Source. Source bounds every read by the known total size, so a length field that claims
 * more than is left fails before any buffer is sized for it. load checks the "MThd" header and
 * keeps any header bytes beyond six. It then reads each "MTrk" chunk into a reused buffer and
 * hands it to TMidiTrack::readChunk. Any failure clears the model and rethrows. MidiFileKind tells
 * file kinds apart by their first four bytes.
 */
#include "midi/MidiData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char *const kReadError = "Stream read error";

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading and tells its size; nullptr when that is not possible.
FilePtr openRegular(const std::string &path, std::uint64_t &size)
{
    // Only regular files are accepted, because the size taken from fstat is what bounds every
    // later read.
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

std::uint32_t bigEndian32(const std::uint8_t *bytes)
{
    // The first byte is the most significant, as in all SMF length and size fields.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | bytes[3];
}

} // namespace

// The bytes of a file, from disk or from memory. A read that asks for more than is left fails
// before anything is allocated for it.
class TMidiData::Source
{
public:
    explicit Source(std::span<const std::uint8_t> bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    Source(std::FILE *file, std::uint64_t size) : m_file(file), m_size(size) {}

    std::uint64_t remaining() const { return m_size - m_pos; }

    // The count is checked against the size before anything is read. A file that shrinks after
    // being opened shows up as a short fread and fails the same way.
    void read(std::uint8_t *into, std::uint64_t count)
    {
        if (count > remaining())
            throw std::runtime_error(kReadError);
        if (m_file) {
            if (std::fread(into, 1, count, m_file) != count)
                throw std::runtime_error(kReadError);
        } else if (count > 0) {
            std::memcpy(into, m_bytes.data() + m_pos, count);
        }
        m_pos += count;
    }

    std::uint32_t readBigEndian32()
    {
        std::uint8_t bytes[4];
        read(bytes, 4);
        return bigEndian32(bytes);
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::FILE *m_file = nullptr;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};

TMidiData::TMidiData()
{
    clear();
}

TMidiData::~TMidiData() = default;

std::uint16_t TMidiData::headerWord(int at) const
{
    // Header words are big-endian: offset 0 holds the format, 2 the track count and 4 the
    // division.
    return static_cast<std::uint16_t>(m_header[at] << 8 | m_header[at + 1]);
}

void TMidiData::setHeaderWord(int at, std::uint16_t value)
{
    m_header[at] = static_cast<std::uint8_t>(value >> 8);
    m_header[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void TMidiData::setPPQN(std::uint16_t ppqn)
{
    // Setting the same value again leaves the modified flag untouched.
    if (ppqn == PPQN())
        return;
    setHeaderWord(4, ppqn);
    m_modified = true;
}

TMidiTrack *TMidiData::GetTrack(int slot) const
{
    // Out-of-range slots and empty slots both give nullptr.
    if (slot < 0 || slot >= kMaxTracks)
        return nullptr;
    return m_tracks[slot].get();
}

std::int64_t TMidiData::totalEvents() const
{
    std::int64_t total = 0;
    for (const auto &track : m_tracks) {
        if (track)
            total += track->EventCount();
    }
    return total;
}

std::size_t TMidiData::committedBytes() const
{
    std::size_t total = 0;
    for (const auto &track : m_tracks) {
        if (track)
            total += track->committedBytes();
    }
    return total;
}

void TMidiData::clear()
{
    m_extraHeader.clear();
    // shrink_to_fit gives the extra header's memory back instead of only emptying it.
    m_extraHeader.shrink_to_fit();
    for (auto &track : m_tracks)
        track.reset();
    setHeaderWord(0, 1);
    setHeaderWord(2, 0);
    setHeaderWord(4, kDefaultPPQN);
    m_modified = false;
    m_active = false;
}

void TMidiData::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active) {
        clear();
        return;
    }
    // The model is cleared before the file is opened, so a failed open leaves it cleared and
    // inactive. If errno is 0, the message falls back to the EINVAL text.
    if (m_fileName.empty()) {
        clear();
        m_active = true;
        return;
    }
    clear();
    std::uint64_t size = 0;
    FilePtr file = openRegular(m_fileName, size);
    if (!file) {
        const int error = errno;
        throw std::runtime_error("Cannot open file \"" + m_fileName + "\". " +
                                 std::strerror(error ? error : EINVAL));
    }
    Source source(file.get(), size);
    load(source);
}

void TMidiData::loadFromMemory(std::span<const std::uint8_t> bytes)
{
    Source source(bytes);
    load(source);
}

void TMidiData::load(Source &source)
{
    clear();
    try {
        std::uint8_t id[4];
        source.read(id, 4);
        if (std::memcmp(id, "MThd", 4) != 0)
            throw EMidiData("Invalid MIDI file ID");
        const std::uint32_t headerSize = source.readBigEndian32();
        // A header shorter than the six standard bytes is rejected; a longer one keeps its surplus
        // in m_extraHeader.
        if (headerSize < 6)
            throw EMidiData("Invalid MIDI header size");
        source.read(m_header.data(), m_header.size());
        if (headerSize > 6) {
            const std::uint64_t extra = headerSize - 6;
            // The size is checked before the resize, so a huge header size fails without
            // allocating.
            if (extra > source.remaining())
                throw std::runtime_error(kReadError);
            m_extraHeader.resize(extra);
            source.read(m_extraHeader.data(), extra);
        }
        if (NumTracks() > kMaxTracks)
            throw EMidiData("Too many tracks (more than 256)");

        std::vector<std::uint8_t> chunk;
        for (int slot = 0; slot < NumTracks(); ++slot) {
            source.read(id, 4);
            if (std::memcmp(id, "MTrk", 4) != 0)
                throw EMidiData("Invalid track start ID");
            const std::uint32_t length = source.readBigEndian32();
            // An empty chunk still uses up its slot, leaving it null, so slots match chunk order.
            if (length == 0)
                continue;
            // The length is checked before the resize, so an oversized length allocates nothing.
            if (length > source.remaining())
                throw std::runtime_error(kReadError);
            auto track = std::make_unique<TMidiTrack>(this);
            chunk.resize(length);
            source.read(chunk.data(), length);
            track->readChunk(chunk);
            // A track is placed in its slot only after readChunk succeeds; the catch clears
            // whatever slots are already filled.
            m_tracks[slot] = std::move(track);
        }
    } catch (...) {
        clear();
        throw;
    }
    // The model becomes active only after every chunk has loaded.
    m_active = true;
    m_modified = false;
}

std::int32_t MidiFileKind(const std::string &path, std::int64_t &size)
{
    size = 0;
    std::uint64_t length = 0;
    FilePtr file = openRegular(path, length);
    std::uint8_t head[4];
    // A missing file, a file shorter than four bytes and a failed read all give -1, with size left
    // at 0.
    if (!file || length < 4 || std::fread(head, 1, 4, file.get()) != 4)
        return -1;
    size = static_cast<std::int64_t>(length);
    if (std::memcmp(head, "MThd", 4) == 0)
        return 1;
    if (std::memcmp(head, "RIFF", 4) == 0)
        return 2;
    return 0;
}
