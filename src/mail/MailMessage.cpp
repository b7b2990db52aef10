/*
 * Builds and checks the parts of a TmsMessage. attachmentFor turns bytes into an attachment with a
 * content type and transfer encoding, and addAttachment feeds it from a file. recipientsOf splits
 * a typed address list. checkLineBreaks throws EMessageError for any header text that would break
 * a header line.
 */
#include "MailMessage.h"

#include "MailErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

TmsAttItem attachmentFor(const QString &fileName, const QByteArray &data)
{
    TmsAttItem item;
    item.fileName = QFileInfo(fileName).fileName();
    item.data = data;
    // MatchExtension judges by the name alone; the bytes are not examined.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(item.fileName, QMimeDatabase::MatchExtension);
    item.contentType = type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
    // Compared in upper case so differently cased type names match.
    const QString upper = item.contentType.toUpper();
    // Text types stay readable as quoted-printable. Every other type, such as a MIDI file, goes as
    // Base64.
    if (upper == QLatin1String("TEXT/PLAIN") || upper == QLatin1String("TEXT/RTF") ||
        upper == QLatin1String("TEXT/HTML"))
        item.encoding = AttEncoding::QuotedPrintable;
    else if (upper == QLatin1String("MESSAGE/RFC822"))
        item.encoding = AttEncoding::SevenBit;
    else
        item.encoding = AttEncoding::Base64;
    return item;
}

bool addAttachment(TmsMessage &message, const QString &path)
{
    QFile file(path);
    // An unreadable file leaves the message's attachments unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    message.Attachments.append(attachmentFor(path, file.readAll()));
    return true;
}

QStringList recipientsOf(const QString &text)
{
    QStringList addresses;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

void checkAddress(const TmsMailAddress &a, const QString &what)
{
    // simplified turns the line breaks into spaces, so the error text shows on one line.
    if (hasLineBreak(a.address) || hasLineBreak(a.name))
        throw EMessageError(what + QStringLiteral(" must not contain a line break: ") +
                            (a.name + QLatin1Char(' ') + a.address).simplified());
}

} // namespace

void checkLineBreaks(const TmsMessage &message)
{
    checkAddress(message.Sender, QStringLiteral("The sender"));
    // CC and BCC addresses are checked too and reported as "A recipient".
    for (const TmsAddressList *list : {&message.Recipients, &message.CC, &message.BCC}) {
        for (const TmsMailAddress &a : *list)
            checkAddress(a, QStringLiteral("A recipient"));
    }
    if (hasLineBreak(message.Subject))
        throw EMessageError(QStringLiteral("The subject must not contain a line break"));
    for (const TmsAttItem &item : message.Attachments) {
        // The content type is checked as well, because it also goes into a header line.
        if (hasLineBreak(item.fileName) || hasLineBreak(item.contentType))
            throw EMessageError(
                QStringLiteral("An attachment's name must not contain a line break: ") +
                item.fileName.simplified());
    }
}
