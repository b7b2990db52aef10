#include "gridmodel/ShortRec.h"

#include "store/ShortString.h"

TShortRec::TShortRec(const TitleRec &rec)
{
    assign(rec);
}

void TShortRec::assign(const TitleRec &rec)
{
    ref = rec.albumKey;
    categoryKey = rec.categoryKey;
    performerKey = rec.performerKey;
    key = rec.titleKey;
    seconds = rec.duration;
    obtained = rec.dateObtained;

    const std::array<const QString *, TextCount> texts = {
        &rec.firstName, &rec.lastName,     &rec.categoryName, &rec.artist,
        &rec.title,     &rec.durationText, &rec.origin};
    QByteArray joined;
    joined.reserve(128);
    for (int i = 0; i < TextCount; ++i) {
        const QByteArray utf8 = shortstr::cutUtf8(*texts[i], kCapacity[i]);
        m_length[i] = static_cast<std::uint8_t>(utf8.size());
        joined += utf8;
    }
    joined.squeeze();
    m_text = joined;
}

TitleRec TShortRec::toTitle() const
{
    TitleRec rec;
    rec.albumKey = ref;
    rec.categoryKey = categoryKey;
    rec.performerKey = performerKey;
    rec.titleKey = key;
    rec.duration = seconds;
    rec.dateObtained = obtained;
    rec.durationText = durationText();
    rec.categoryName = category();
    rec.lastName = lastName();
    rec.firstName = firstName();
    rec.artist = (firstName().trimmed() + QLatin1Char(' ') + lastName().trimmed()).trimmed();
    rec.title = title();
    rec.origin = origin();
    return rec;
}

int TShortRec::offsetOf(Text which) const
{
    int offset = 0;
    for (int i = 0; i < which; ++i)
        offset += m_length[i];
    return offset;
}

QByteArrayView TShortRec::bytes(Text which) const
{
    return QByteArrayView(m_text.constData() + offsetOf(which), m_length[which]);
}

QString TShortRec::text(Text which) const
{
    const QByteArrayView b = bytes(which);
    return QString::fromUtf8(b.data(), b.size());
}

void TShortRec::setText(Text which, const QString &value)
{
    const QByteArray utf8 = shortstr::cutUtf8(value, kCapacity[which]);
    const int offset = offsetOf(which);
    m_text.replace(offset, m_length[which], utf8);
    m_length[which] = static_cast<std::uint8_t>(utf8.size());
}
