#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A message as the SMTP client sends it: addresses, attachments with their bytes, extra
// headers and the text.

struct TmsMailAddress
{
    QString name;    // display name, may be empty
    QString address; // without angle brackets
};

using TmsAddressList = QList<TmsMailAddress>;

enum class AttEncoding { SevenBit = 0, Base64 = 1, QuotedPrintable = 2 };

struct TmsAttItem
{
    QString fileName; // without folders
    QString contentType;
    AttEncoding encoding = AttEncoding::Base64;
    QByteArray data;
};

using TmsAttList = QList<TmsAttItem>;

enum class MessageEncoding { Mime = 0, UUCode = 1 };
enum class MessageCharSet { UsAscii = 0, Iso8859_1 = 1 };
enum class MessagePriority { Low = 0, Normal = 1, High = 2 };

struct TmsMessage
{
    TmsMailAddress Sender;
    TmsAddressList Recipients;
    TmsAddressList CC;
    TmsAddressList BCC;
    QString Subject; // up to 255 characters
    MessageEncoding Encoding = MessageEncoding::Mime;
    MessageCharSet CharSet = MessageCharSet::UsAscii;
    MessagePriority Priority = MessagePriority::Normal;
    bool ReturnReceipt = false;
    QString ContentType = QStringLiteral("text/plain");
    QStringList Headers; // extra header lines, "Name: value"
    QStringList Body;
    TmsAttList Attachments;
};

// The attachment for `data` under `fileName` (folders dropped): its content type from the
// shared MIME database by the name's extension, "application/octet-stream" when unknown; the
// transfer encoding by that type.
TmsAttItem attachmentFor(const QString &fileName, const QByteArray &data);

// Reads the file into a new attachment; false when it cannot be read.
bool addAttachment(TmsMessage &message, const QString &path);

// The addresses of a "To" text: split at ";", each piece trimmed, empty pieces dropped.
QStringList recipientsOf(const QString &text);

// Refuses (EMessageError) a message whose addresses, names, subject or attachment names hold a
// line break, which would start new header lines or SMTP commands.
void checkLineBreaks(const TmsMessage &message);
