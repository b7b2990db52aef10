#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Short strings: a length byte followed by room for `capacity` bytes; the field always takes
// 1 + capacity bytes. Text is stored as UTF-8 and cut on a character boundary. Fields written by
// older Windows versions hold Windows-1252 bytes, which are not valid UTF-8 in practice: such
// bytes are read as Windows-1252.
namespace shortstr {

void put(std::uint8_t *field, int capacity, const QString &text);
QString get(const std::uint8_t *field, int capacity);
// The field's text as UTF-8, appended to `out`: the stored bytes themselves unless they are
// Windows-1252.
void appendUtf8(QByteArray &out, const std::uint8_t *field, int capacity);

// UTF-8 of `text`, at most `maxBytes` long, never ending inside a character.
QByteArray cutUtf8(const QString &text, int maxBytes);
// Bytes as text: UTF-8 when they are valid UTF-8, Windows-1252 otherwise.
QString decode(const char *bytes, int size);
bool isValidUtf8(const char *bytes, int size);

// How stored bytes are read: as UTF-8 when valid, else as Windows-1252.
enum class Form { Utf8, Windows1252 };
Form formOf(const char *bytes, int size);
// The Windows-1252 bytes that decode() reads as `text`; none when a character has no byte.
std::optional<QByteArray> toWindows1252(const QString &text);

} // namespace shortstr
