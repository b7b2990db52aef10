/*
 * Turns a TmsMessage into the CR LF lines of an SMTP message. Headers come first, then one of
 * three forms: plain text with uuencoded attachments (UUCode), one MIME text part, or a multipart
 * body with the boundary the caller passes in. LineWriter collects every line. The helpers choose
 * the body's charset and transfer encoding and encode header words, Base64, quoted-printable and
 * uuencode. newBoundary makes eight-digit boundary texts.
 */
#include "MessageWriter.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

const QByteArray kCrLf("\r\n");

// Only printable characters 0x20–0x7e and tab count, so CR, LF or other control characters also
// force encoding.
bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return false;
    }
    return true;
}

bool isLatin1(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// Collects lines; dot-stuffs each line start, including those inside multi-line pieces.
class LineWriter
{
public:
    void line(const QByteArray &text)
    {
        // Splitting at LF and dropping a trailing CR means each stored line ends in exactly one CR
        // LF, even for a bare LF inside a piece.
        for (const QByteArray &piece : text.split('\n')) {
            QByteArray l = piece;
            if (l.endsWith('\r'))
                l.chop(1);
            // A leading dot is doubled so that a line holding only "." cannot end the SMTP data
            // early.
            if (l.startsWith('.'))
                m_out += '.';
            m_out += l;
            m_out += kCrLf;
        }
    }
    void line(const char *text) { line(QByteArray(text)); }
    void empty() { m_out += kCrLf; }
    // Pieces already split into CR LF lines.
    void lines(const QByteArray &block)
    {
        // For example, "ab\r\ncd\r\n" gives the lines "ab" and "cd"; a final CR LF adds no empty
        // line.
        qsizetype start = 0;
        while (start < block.size()) {
            qsizetype end = block.indexOf(kCrLf, start);
            if (end < 0)
                end = block.size();
            line(block.mid(start, end - start));
            start = end + 2;
        }
    }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Labels are padded to 10 characters so values line up with the 10-space continuation lines of
// addressHeader; "To:" gets 7 spaces.
QByteArray padded(const char *label)
{
    QByteArray l(label);
    while (l.size() < 10)
        l += ' ';
    return l;
}

QByteArray displayName(const QString &name, MessageCharSet charSet)
{
    if (!isAscii(name))
        return headerText(name, charSet);
    QByteArray n = name.toLatin1();
    // A name with a dot is put in quotes, unless it already holds a quote.
    if (n.contains('.') && !n.contains('"'))
        return '"' + n + '"';
    return n;
}

QByteArray mailbox(const TmsMailAddress &a, MessageCharSet charSet)
{
    return displayName(a.name, charSet) + " <" + a.address.toUtf8() + '>';
}

void addressHeader(LineWriter &w, const char *label, const TmsAddressList &list,
                   MessageCharSet charSet)
{
    for (int i = 0; i < list.size(); ++i) {
        // One address per line. Lines after the first start with spaces, so they continue the same
        // header, and every line but the last ends with a comma. An empty list writes no header.
        QByteArray l = i == 0 ? padded(label) : QByteArray(10, ' ');
        l += mailbox(list[i], charSet);
        if (i + 1 < list.size())
            l += ',';
        w.line(l);
    }
}

bool filteredHeader(const QString &line)
{
    // These headers are written by serializeMessage itself. Extra headers with the same name, in
    // any letter case, are dropped so they cannot appear twice.
    static const char *const kOwn[] = {"From",
                                       "To",
                                       "CC",
                                       "BCC",
                                       "Return-Receipt-To",
                                       "X-Priority",
                                       "Subject",
                                       "Mime-Version",
                                       "Content-Type",
                                       "X-Encoding",
                                       "Content-Transfer-Encoding"};
    const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed();
    for (const char *own : kOwn) {
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct BodyForm
{
    QByteArray charset;
    bool quotedPrintable = false;
    QList<QByteArray> lines;
};

// All-ASCII text goes as 7bit us-ascii, unless Latin-1 was chosen or a line is longer than 255
// characters; either of those makes it quoted-printable. Other text is always quoted-printable:
// Latin-1 when chosen and every character fits, otherwise UTF-8. For example, "Café" with UsAscii
// becomes UTF-8.
BodyForm bodyForm(const TmsMessage &m)
{
    BodyForm f;
    // The joined text is used only to test which characters occur.
    const QString all = m.Body.join(QString());
    const bool latin = m.CharSet == MessageCharSet::Iso8859_1;
    if (isAscii(all)) {
        f.charset = latin ? "iso-8859-1" : "us-ascii";
        f.quotedPrintable = latin;
        for (const QString &l : m.Body) {
            f.lines << l.toLatin1();
            if (l.size() > 255)
                f.quotedPrintable = true;
        }
        return f;
    }
    f.quotedPrintable = true;
    const bool asLatin = latin && isLatin1(all);
    f.charset = asLatin ? "iso-8859-1" : "utf-8";
    for (const QString &l : m.Body)
        f.lines << (asLatin ? l.toLatin1() : l.toUtf8());
    return f;
}

void bodyHeaders(LineWriter &w, const BodyForm &f)
{
    w.line("Content-Type: text/plain; charset=\"" + f.charset + '"');
    w.line(f.quotedPrintable ? "Content-Transfer-Encoding: quoted-printable"
                             : "Content-Transfer-Encoding: 7bit");
}

void bodyLines(LineWriter &w, const BodyForm &f)
{
    for (const QByteArray &l : f.lines)
        w.line(f.quotedPrintable ? quotedPrintableLine(l) : l);
}

QByteArray textLines(const QByteArray &data, bool quoted)
{
    QByteArray out;
    QList<QByteArray> lines = data.split('\n');
    // A final LF ends the last line but does not add an empty one.
    if (data.endsWith('\n'))
        lines.removeLast();
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        out += (quoted ? quotedPrintableLine(l) : l) + kCrLf;
    }
    return out;
}

QByteArray encodedData(const TmsAttItem &item)
{
    switch (item.encoding) {
    case AttEncoding::Base64:
        return base64Lines(item.data);
    case AttEncoding::QuotedPrintable:
        return textLines(item.data, true);
    case AttEncoding::SevenBit:
        return textLines(item.data, false);
    }
    return {};
}

// Gives the value of each attachment's Content-Transfer-Encoding header.
const char *encodingName(AttEncoding e)
{
    switch (e) {
    case AttEncoding::SevenBit:
        return "7 bit";
    case AttEncoding::Base64:
        return "Base64";
    case AttEncoding::QuotedPrintable:
        return "Quoted-Printable";
    }
    return "Base64";
}

QByteArray contentType(const TmsMessage &m)
{
    const TmsAttList &atts = m.Attachments;
    if (!atts.isEmpty()) {
        // Only when every attachment name starts with "_alt." are the parts treated as
        // alternatives.
        bool allAlt = true;
        for (const TmsAttItem &a : atts)
            allAlt = allAlt && a.fileName.startsWith(QLatin1String("_alt."));
        if (allAlt)
            return "multipart/alternative";
        // Attachments always go in the multipart layout, so the header says multipart: a
        // single attachment's own type there would hide the parts from every reader.
        return "multipart/mixed";
    }
    return m.ContentType.toLatin1();
}

QByteArray paramName(const QString &fileName, MessageCharSet charSet)
{
    if (isAscii(fileName))
        return '"' + fileName.toLatin1() + '"';
    return '"' + headerText(fileName, charSet) + '"';
}

} // namespace

// ASCII text is returned as it is. Otherwise the bytes are cut into chunks of at most 45, which
// become 60 Base64 characters per encoded word.
QByteArray headerText(const QString &text, MessageCharSet charSet)
{
    if (isAscii(text))
        return text.toLatin1();
    const bool latin = charSet == MessageCharSet::Iso8859_1 && isLatin1(text);
    const QByteArray prefix = latin ? "=?iso-8859-1?B?" : "=?utf-8?B?";
    // Each encoded word stays within 75 characters and holds whole characters.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so its bytes never fall into two words.
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        const QByteArray bytes = latin ? ch.toLatin1() : ch.toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << prefix + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << prefix + chunk.toBase64() + "?=";
    // CR LF plus a space folds the words into continuation lines; LineWriter later splits them at
    // the LF.
    return words.join("\r\n ");
}

QByteArray base64Lines(const QByteArray &data)
{
    QByteArray out;
    // 57 input bytes become exactly 76 Base64 characters per line.
    for (qsizetype at = 0; at < data.size(); at += 57)
        out += data.mid(at, 57).toBase64() + kCrLf;
    return out;
}

QByteArray quotedPrintableLine(const QByteArray &line)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    int column = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        QByteArray piece;
        // A space or tab at the end of a line is encoded, because white space there may be lost in
        // transport.
        if ((c == ' ' || c == '\t') && !last)
            piece = QByteArray(1, char(c));
        else if (c >= 33 && c <= 126 && c != '=')
            piece = QByteArray(1, char(c));
        else
            piece = QByteArray("=") + kHex[c >> 4] + kHex[c & 15];
        // A soft break "=" is added before a piece would pass column 75. An encoded "=XX" triple
        // is never split.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    }
    return out;
}

QByteArray uuencodeLines(const QByteArray &data)
{
    // Each 6-bit value is shifted by 32, and zero is written as a backquote instead of a space.
    const auto ch = [](int v) { return char(v == 0 ? '`' : v + 32); };
    QByteArray out;
    // Each line holds up to 45 bytes after a length character; 45 gives 'M'. A short last group is
    // padded with zero bytes.
    for (qsizetype at = 0; at < data.size(); at += 45) {
        const QByteArray part = data.mid(at, 45);
        out += ch(int(part.size()));
        for (qsizetype i = 0; i < part.size(); i += 3) {
            const auto b = [&](qsizetype k) {
                return k < part.size() ? int(static_cast<unsigned char>(part[k])) : 0;
            };
            const int v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
            out += ch((v >> 18) & 63);
            out += ch((v >> 12) & 63);
            out += ch((v >> 6) & 63);
            out += ch(v & 63);
        }
        out += kCrLf;
    }
    return out;
}

QString newBoundary()
{
    // Seeded once from the time of day; being static, the sequence continues across calls.
    static QRandomGenerator random(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    QString b;
    for (int i = 0; i < 8; ++i)
        b += QChar(u'0' + random.bounded(9));
    return b;
}

QByteArray serializeMessage(const TmsMessage &m, const QString &boundaryText)
{
    LineWriter w;
    const MessageCharSet cs = m.CharSet;
    const bool mime = m.Encoding == MessageEncoding::Mime;
    w.line(padded("From:") + mailbox(m.Sender, cs));
    addressHeader(w, "To:", m.Recipients, cs);
    // BCC addresses are written into no header.
    addressHeader(w, "CC:", m.CC, cs);
    if (m.ReturnReceipt)
        w.line("Return-Receipt-To: <" + m.Sender.address.toUtf8() + '>');
    if (m.Priority == MessagePriority::Low)
        w.line("X-Priority: 5");
    else if (m.Priority == MessagePriority::High)
        w.line("X-Priority: 1");
    for (const QString &h : m.Headers) {
        // Extra headers holding a line break are also skipped.
        if (!filteredHeader(h) && !h.contains(QLatin1Char('\r')) && !h.contains(QLatin1Char('\n')))
            w.line(h.toUtf8());
    }
    if (!m.Subject.isEmpty())
        w.line(padded("Subject:") + headerText(m.Subject, cs));
    const BodyForm body = bodyForm(m);
    // UUCode form has no MIME headers. Each attachment follows as a "begin 600 name" … "end"
    // block, and the backquote line is the zero-length last line.
    if (!mime) {
        w.empty();
        bodyLines(w, body);
        for (const TmsAttItem &a : m.Attachments) {
            w.empty();
            w.line("begin 600 " + a.fileName.toUtf8());
            w.lines(uuencodeLines(a.data));
            w.line("`");
            w.line("end");
        }
        return w.take();
    }
    w.line("Mime-Version: 1.0");
    // Without attachments the body is one MIME part, with its headers at the top level.
    if (m.Attachments.isEmpty()) {
        bodyHeaders(w, body);
        w.empty();
        bodyLines(w, body);
        return w.take();
    }
    const QByteArray boundary = boundaryText.toLatin1();
    w.line("Content-Type: " + contentType(m) + "; boundary=\"" + boundary + '"');
    w.empty();
    w.line("This is a multipart message in MIME format");
    w.empty();
    w.line("--" + boundary);
    // The text part is written only for a non-empty body; otherwise the first boundary opens the
    // first attachment directly.
    if (!m.Body.isEmpty()) {
        bodyHeaders(w, body);
        w.empty();
        bodyLines(w, body);
        w.empty();
        w.line("--" + boundary);
    }
    for (int i = 0; i < m.Attachments.size(); ++i) {
        const TmsAttItem &a = m.Attachments[i];
        // The first attachment reuses the boundary already written; each later one gets a blank
        // line and a new boundary.
        if (i > 0) {
            w.empty();
            w.line("--" + boundary);
        }
        const QByteArray name = paramName(a.fileName, cs);
        w.line("Content-Type: " + a.contentType.toLatin1() + "; name=" + name);
        w.line(QByteArray("Content-Transfer-Encoding: ") + encodingName(a.encoding));
        w.line("Content-Disposition: attachment; filename=" + name);
        w.empty();
        w.lines(encodedData(a));
        w.empty();
    }
    // The trailing "--" marks the last boundary.
    w.line("--" + boundary + "--");
    return w.take();
}
