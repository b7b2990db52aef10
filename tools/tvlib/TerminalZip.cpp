/*
 * Gives a library store the zip support it needs to export title files without windows. It
 * extracts and packs through a TZipOperations that reports to this object, and it uses a scratch
 * folder. Attach installs the support, and the destructor removes it again.
 */
#include "TerminalZip.h"

#include <cstdio>

// The zip operations get this object as their error sink, which is why showError prints to stderr.
TerminalZip::TerminalZip() : m_zip(*this)
{
}

TerminalZip::~TerminalZip()
{
    // The support is removed only when attach succeeded and set a store.
    if (m_store)
        m_store->setExportSupport(nullptr, QString());
}

bool TerminalZip::attach(TMyDB &store)
{
    if (!m_scratch.isValid()) {
        std::fprintf(stderr, "tvlib: cannot make a scratch folder: %s\n",
                     qPrintable(m_scratch.errorString()));
        return false;
    }
    m_store = &store;
    store.setExportSupport(this, scratchFolder());
    return true;
}

void TerminalZip::showError(const QString &text, Sound)
{
    std::fprintf(stderr, "tvlib: %s\n", qPrintable(text));
}

bool TerminalZip::unzipTitleFile(const QString &packedPath, const QString &folder,
                                 QString &extractedPath)
{
    return m_zip.UnzipTitleFile(packedPath, folder, extractedPath);
}

bool TerminalZip::zipTitleFile(const QString &sourcePath, const QString &packedPath)
{
    return m_zip.ZipTitleFile(sourcePath, packedPath);
}
