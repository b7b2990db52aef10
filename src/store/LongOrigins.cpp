/*
 * Keeps the full text of origins too long for the title record in an append-only log file and in
 * two in-memory maps: key to origin, and origin to keys. The file is an 8-byte magic header
 * followed by entries, each a 4-byte key, a 4-byte length and that many UTF-8 bytes. A length of
 * -1 means removal. open replays the log in file order so the last entry of a key wins, then keeps
 * any unreadable tail aside and cuts it off. put and remove append first and change the maps only
 * after the write succeeded, and compact writes the surviving entries to a scratch file and
 * renames it over the log.
 */
#include "store/LongOrigins.h"

#include "store/Bytes.h"
#include "store/Records.h"

#include <QDateTime>

namespace {

constexpr qint64 kHeaderSize = sizeof(TLongOrigins::kMagic);
constexpr qint64 kEntryHead = 8;
// A length field of -1 marks a removal entry, which has no bytes after its 8-byte head.
constexpr std::int32_t kRemoved = -1;
// No path or web address comes near this; a larger length is damage.
constexpr std::int32_t kMaxOriginBytes = 1 << 20;

QByteArray entryBytes(int key, const QByteArray *utf8)
{
    QByteArray out(kEntryHead, '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(out.data());
    le::putI32(p, key);
    le::putI32(p + 4, utf8 ? std::int32_t(utf8->size()) : kRemoved);
    if (utf8)
        out += *utf8;
    return out;
}

} // namespace

bool TLongOrigins::isLong(const QString &origin)
{
    // The test counts UTF-8 bytes, not characters, so an origin with accented letters can exceed
    // the field even when its character count would fit.
    return origin.toUtf8().size() > titlelayout::kOriginCapacity;
}

void TLongOrigins::close()
{
    m_file.close();
    m_byKey.clear();
    m_byOrigin.clear();
    m_size = 0;
}

void TLongOrigins::forget(int key)
{
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.constEnd())
        return;
    // Only the (origin, key) pair is removed, so other keys that share the same origin stay
    // findable through keysOf.
    m_byOrigin.remove(it.value(), key);
    m_byKey.erase(it);
}

bool TLongOrigins::open(const QString &path)
{
    close();
    m_path = path;
    m_error.clear();
    m_note.clear();
    // A missing file is not an error. The maps stay empty and ensureFile creates the file at the
    // first append.
    if (!StoreFile::exists(path))
        return true;
    if (!m_file.open(path, StoreFile::Mode::ReadWrite)) {
        m_error = m_file.errorText();
        return false;
    }
    const qint64 size = m_file.size();
    QByteArray all(size, '\0');
    if (size < 0 || (size > 0 && !m_file.readAt(0, all.data(), size))) {
        m_error = m_file.errorText();
        m_file.close();
        return false;
    }
    qint64 good = 0;
    // A file that is shorter than the header or has other magic bytes leaves good at 0, so the
    // whole file counts as damaged: it is kept aside and cut to zero bytes.
    if (size >= kHeaderSize && std::equal(kMagic, kMagic + kHeaderSize, all.constData())) {
        good = kHeaderSize;
        const auto *p = reinterpret_cast<const std::uint8_t *>(all.constData());
        while (good + kEntryHead <= size) {
            const int key = le::getI32(p + good);
            const std::int32_t length = le::getI32(p + good + 4);
            // A removal carries no text. forget drops whatever earlier entry the key had in both
            // maps.
            if (length == kRemoved) {
                forget(key);
                good += kEntryHead;
                continue;
            }
            // The scan stops at the first entry whose length is negative (other than -1), above
            // the 1 MiB limit, or past the end of the file, and everything from there on counts as
            // damaged. For example, in a 40-byte file an entry at 16 claiming 20 bytes needs 16 +
            // 8 + 20 = 44 > 40, so it ends the scan.
            if (length < 0 || length > kMaxOriginBytes || good + kEntryHead + length > size)
                break;
            const QString origin = QString::fromUtf8(all.constData() + good + kEntryHead, length);
            // The key's earlier origin is dropped first, so a key written twice is not left listed
            // under its old origin in m_byOrigin.
            forget(key);
            m_byKey.insert(key, origin);
            m_byOrigin.insert(origin, key);
            good += kEntryHead + length;
        }
    }
    // The damaged bytes are written and synced aside before the truncate, so they exist on disk at
    // every point. If any step fails, open reports failure and the file stays as it was.
    if (good < size) {
        const QString aside =
            path + QStringLiteral(".torn-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        StoreFile out;
        if (!out.open(aside, StoreFile::Mode::Create) ||
            !out.writeAt(0, all.constData() + good, size - good) || !out.sync() ||
            !m_file.truncate(good)) {
            m_error = QStringLiteral("Cannot keep the damaged end of %1 aside").arg(path);
            m_file.close();
            return false;
        }
        m_note = QStringLiteral("%1 ended in %2 damaged bytes, kept aside as %3")
                     .arg(path)
                     .arg(size - good)
                     .arg(aside);
    }
    // m_size marks where the next entry is written: the end of the last whole entry.
    m_size = good;
    return true;
}

bool TLongOrigins::ensureFile()
{
    if (m_file.isOpen())
        return true;
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("The long origins have no file");
        return false;
    }
    if (!m_file.open(m_path, StoreFile::exists(m_path) ? StoreFile::Mode::ReadWrite
                                                       : StoreFile::Mode::Create)) {
        m_error = m_file.errorText();
        return false;
    }
    m_size = m_file.size();
    // A newly created or empty file gets the magic header before its first entry.
    if (m_size == 0) {
        if (!m_file.writeAt(0, kMagic, kHeaderSize)) {
            m_error = m_file.errorText();
            return false;
        }
        m_size = kHeaderSize;
    }
    return true;
}

bool TLongOrigins::appendEntry(int key, const QByteArray *utf8)
{
    if (!ensureFile())
        return false;
    const QByteArray entry = entryBytes(key, utf8);
    if (!m_file.writeAt(m_size, entry.constData(), entry.size())) {
        m_error = m_file.errorText();
        // A partial write is cut off, so the next append still starts at the end of the last whole
        // entry and replay does not stop there.
        m_file.truncate(m_size);
        return false;
    }
    m_size += entry.size();
    return true;
}

std::optional<QString> TLongOrigins::originOf(int key) const
{
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.constEnd())
        return std::nullopt;
    return it.value();
}

QList<int> TLongOrigins::keysOf(const QString &origin) const
{
    return m_byOrigin.values(origin);
}

bool TLongOrigins::put(int key, const QString &origin)
{
    const QByteArray utf8 = origin.toUtf8();
    // The entry is written before the maps change, so a failed write leaves the maps as they were.
    if (!appendEntry(key, &utf8))
        return false;
    forget(key);
    m_byKey.insert(key, origin);
    m_byOrigin.insert(origin, key);
    return true;
}

bool TLongOrigins::remove(int key)
{
    // An unknown key needs no removal entry and counts as success.
    if (!m_byKey.contains(key))
        return true;
    if (!appendEntry(key, nullptr))
        return false;
    forget(key);
    return true;
}

bool TLongOrigins::compact(const std::function<bool(int key)> &keep)
{
    const QString scratch = m_path + QStringLiteral(".new");
    // The whole new file is built in memory: the header, then one entry per kept key, with no
    // removal entries.
    QByteArray all(kMagic, kHeaderSize);
    QHash<int, QString> kept;
    for (auto it = m_byKey.constBegin(); it != m_byKey.constEnd(); ++it) {
        if (!keep(it.key()))
            continue;
        const QByteArray utf8 = it.value().toUtf8();
        all += entryBytes(it.key(), &utf8);
        kept.insert(it.key(), it.value());
    }
    StoreFile out;
    if (!out.open(scratch, StoreFile::Mode::Create) ||
        !out.writeAt(0, all.constData(), all.size()) || !out.sync()) {
        m_error = out.errorText();
        out.close();
        StoreFile::remove(scratch);
        return false;
    }
    out.close();
    // The old log is closed before the rename replaces it. m_file stays closed afterwards, and
    // ensureFile reopens the file by path at the next append.
    m_file.close();
    if (!StoreFile::rename(scratch, m_path)) {
        m_error = QStringLiteral("Cannot rename %1 to %2").arg(scratch, m_path);
        StoreFile::remove(scratch);
        return false;
    }
    // The maps are rebuilt from the kept set only after the rename succeeded, so a failure leaves
    // them matching the file still on disk.
    m_byKey.clear();
    m_byOrigin.clear();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        m_byKey.insert(it.key(), it.value());
        m_byOrigin.insert(it.value(), it.key());
    }
    m_size = all.size();
    return true;
}
