#pragma once

#include "MailMessage.h"

#include <QByteArray>
#include <QString>

// The text of a message as it goes out after DATA: header lines, then the MIME or uuencoded
// content, every line ending in CR LF, a line starting with "." written with one more ".".
// Plain ASCII text goes out byte for byte; header text outside the message's character set
// becomes RFC 2047 encoded words, and such a body goes out as quoted-printable UTF-8 (or
// ISO-8859-1 when that set holds it).
QByteArray serializeMessage(const TmsMessage &message, const QString &boundary);

// Eight decimal digits, each 0 to 8.
QString newBoundary();

// Encoding pieces, exposed for their tests.
QByteArray base64Lines(const QByteArray &data);         // lines of 76, CR LF after each
QByteArray quotedPrintableLine(const QByteArray &line); // soft breaks "=" CR LF inside
QByteArray uuencodeLines(const QByteArray &data);       // lines of 45 bytes, CR LF after each
QByteArray headerText(const QString &text, MessageCharSet charSet);
