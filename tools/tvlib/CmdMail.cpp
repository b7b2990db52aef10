/*
 * Sends library titles by SMTP from the command line. It parses the options into a MailOptions and
 * builds the message: sender, recipients, subject, encoding, character set and an optional body
 * read from a file. It then opens the library and attaches the titles named by key, packed in one
 * archive unless --no-zip is given. Attachment problems are reported on stderr but do not stop the
 * send. The status text is printed after the send, with exit 0 when Send returned, 1 when it threw
 * EMailError, and 2 for bad options or setup failures.
 */
#include "LibraryAccess.h"
#include "TerminalZip.h"
#include "mail/MailComposer.h"
#include "mail/MailErrors.h"
#include "mail/MailStatus.h"
#include "mail/SmtpClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The defaults are one archive, MIME encoding and US-ASCII. Every word that is not an option
// becomes a title key.
struct MailOptions
{
    QString server;
    QString from;
    QString name;
    QString to;
    QString subject;
    QString bodyFile;
    MailPacking packing = MailPacking::Archive;
    MessageEncoding encoding = MessageEncoding::Mime;
    MessageCharSet charSet = MessageCharSet::UsAscii;
    QStringList keys;
};

// Answers the complaint, or empty when the options are complete.
QString parse(const QStringList &words, MailOptions &o)
{
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        // The lambda takes the next word as the value and advances i past it. At the last word it
        // answers false and assigns nothing.
        const auto value = [&](QString &into) {
            if (i + 1 >= words.size())
                return false;
            into = words[++i];
            return true;
        };
        bool ok = true;
        if (w == QLatin1String("--server"))
            ok = value(o.server);
        else if (w == QLatin1String("--from"))
            ok = value(o.from);
        else if (w == QLatin1String("--name"))
            ok = value(o.name);
        else if (w == QLatin1String("--to"))
            ok = value(o.to);
        else if (w == QLatin1String("--subject"))
            ok = value(o.subject);
        else if (w == QLatin1String("--body-file"))
            ok = value(o.bodyFile);
        else if (w == QLatin1String("--no-zip"))
            o.packing = MailPacking::SeparateFiles;
        else if (w == QLatin1String("--uuencode"))
            o.encoding = MessageEncoding::UUCode;
        else if (w == QLatin1String("--charset")) {
            QString set;
            ok = value(set);
            // Only these two names are accepted. Anything that is not "iso-8859-1" maps to
            // US-ASCII.
            if (ok && set != QLatin1String("us-ascii") && set != QLatin1String("iso-8859-1"))
                return QStringLiteral("mail: --charset takes us-ascii or iso-8859-1");
            o.charSet = set == QLatin1String("iso-8859-1") ? MessageCharSet::Iso8859_1
                                                           : MessageCharSet::UsAscii;
        } else if (w.startsWith(QLatin1String("--")))
            return QStringLiteral("mail does not know ") + w;
        else
            o.keys << w;
        if (!ok)
            return QStringLiteral("mail: ") + w + QStringLiteral(" needs a value");
    }
    // The sender name, subject and body file are optional. The server, sender address, recipients
    // and at least one key are required.
    if (o.server.isEmpty() || o.from.isEmpty() || o.to.isEmpty())
        return QStringLiteral("mail needs --server, --from and --to");
    if (o.keys.isEmpty())
        return QStringLiteral("mail needs the keys of the titles to send");
    return {};
}

} // namespace

// Mails titles of the library as the mail window does, without windows. Prints the status
// texts as they come; exit 0 when the server accepted the message, 1 when it did not, 2 when
// the command could not run.
int cmdMail(const TvlibArgs &args)
{
    MailOptions o;
    if (const QString complaint = parse(args.words, o); !complaint.isEmpty()) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(complaint));
        return 2;
    }
    TmsMessage message;
    message.Sender = {o.name, o.from};
    for (const QString &a : recipientsOf(o.to))
        message.Recipients.append({QString(), a});
    // The subject is cut to its first 255 characters.
    message.Subject = o.subject.left(255);
    message.Encoding = o.encoding;
    message.CharSet = o.charSet;
    if (!o.bodyFile.isEmpty()) {
        QFile body(o.bodyFile);
        if (!body.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tvlib: cannot read %s\n", qPrintable(o.bodyFile));
            return 2;
        }
        QString text = QString::fromUtf8(body.readAll());
        // Line ends become LF, and one trailing newline is dropped so that splitting adds no empty
        // last line. For example, "a\r\nb\r\n" becomes the body lines "a" and "b".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        message.Body = text.split(QLatin1Char('\n'));
    }

    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    TerminalZip zip;
    QTemporaryDir folder;
    // The zip support must be attached to the store, and the temporary folder must exist, before
    // any attachment is extracted into it. The QTemporaryDir is removed with its contents when the
    // function returns.
    if (!zip.attach(store) || !folder.isValid())
        return 2;
    const QString mailFolder = folder.path() + QLatin1Char('/');
    const MailLoadReport loaded = loadMailAttachments(store, zip.operations(), zip.scratchFolder(),
                                                      mailFolder, o.keys, {}, {});
    // A title that could not be loaded is named here and left out, and the message is still sent.
    for (const QString &f : loaded.failures)
        std::fprintf(stderr, "tvlib: not attached: %s\n", qPrintable(f));
    if (const QString problem =
            attachMailFiles(message, loaded.lines, o.packing, mailFolder, zip.operations());
        !problem.isEmpty())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(problem));

    TmsSMTP client;
    client.Server = o.server;
    client.MailMessage = &message;
    TMailStatus status;
    status.attach(client);
    bool accepted = false;
    // `accepted` becomes true only when Send returns without throwing. Any EMailError leaves it
    // false.
    try {
        client.Send();
        accepted = true;
    } catch (const EMailError &) {
        // The status holds the error text.
    }
    // The status is printed in both outcomes, because it holds the server's answer or the error
    // text.
    std::printf("%s\n", qPrintable(status.text()));
    return accepted ? 0 : 1;
}
