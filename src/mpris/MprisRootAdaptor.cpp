/*
 * Answers the MPRIS root interface with a fixed identity, desktop entry and MIDI mime types, and
 * hands Raise and Quit to the service.
 */
#include "mpris/MprisRootAdaptor.h"

#include "mpris/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService &service)
    : QDBusAbstractAdaptor(&service), m_service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Tunevarium");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("tunevarium");
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi")};
}

// The service runs the hook later, after this call returns.
void MprisRootAdaptor::Raise()
{
    m_service.raise();
}

void MprisRootAdaptor::Quit()
{
    m_service.quit();
}
