/*
 * Keeps every error text, echoing it to stderr when Print was chosen.
 */
#include "QuietZipSink.h"

#include <cstdio>

void QuietZipSink::showError(const QString &text, Sound)
{
    errors << text;
    if (m_echo == ErrorEcho::Print)
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
}
