/*
 * Sets up import sessions for the import and scan commands, expands folder arguments and parses
 * the options those two commands share. The session constructor builds the zip operations and
 * pipeline over the members declared before them. open() then loads the categories and performers,
 * links the lists to the store and opens the store, in that order. The store is released when the
 * session is destroyed.
 */
#include "ImportSession.h"

#include "acquisition/FolderWalk.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

void TerminalImportHost::complain(const QString &text)
{
    std::fprintf(stderr, "tvlib: %s\n", qPrintable(text));
}

// Members are constructed in declaration order, so the host, categories and store wrapper exist
// before the zip operations and the pipeline take references to them.
ImportSession::ImportSession(const QString &folder, const QString &tempZips)
    : m_categories(folder), m_zip(m_host),
      m_pipeline(m_dmm2, m_categories, m_zip, m_host, folder, tempZips)
{
}

ImportSession::~ImportSession()
{
    m_dmm2.store().release();
}

std::unique_ptr<ImportSession> ImportSession::open(const TvlibArgs &args, int &exitCode)
{
    // The exit code is set to 2 first, so every nullptr return leaves 2. Only a successful open
    // sets it to 0.
    exitCode = 2;
    if (!QFileInfo(args.folder).isDir()) {
        std::fprintf(stderr, "tvlib: there is no folder %s\n", qPrintable(args.folder));
        return nullptr;
    }
    // Statuses name scratch paths: they read best absolute.
    const QString folder = QDir(args.folder).absolutePath() + QLatin1Char('/');
    const QString tempZips = folder + QStringLiteral("TempZips/");
    if (!QDir().mkpath(tempZips)) {
        std::fprintf(stderr, "tvlib: cannot make the folder %s\n", qPrintable(tempZips));
        return nullptr;
    }
    std::unique_ptr<ImportSession> session(new ImportSession(folder, tempZips));
    // The category list here must load, and a failed load ends the session. This differs from the
    // list and print commands, which go on without it.
    if (!session->m_categories.load()) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(session->m_categories.errorText()));
        return nullptr;
    }
    TDMM2 &dmm2 = session->m_dmm2;
    // Feedback and categories are given to the store wrapper before the performers are loaded and
    // the store is opened.
    dmm2.setFeedback(&session->m_feedback);
    dmm2.setCategories(&session->m_categories);
    const TPerfList &performers = dmm2.loadPerformers(folder);
    // Load notes from both lists are printed, category notes first.
    for (const QString &note : session->m_categories.loadNotes() + performers.loadNotes())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(note));
    session->m_categories.setStore(&dmm2.store());
    switch (dmm2.store().open(folder + QLatin1String(kLibraryBase))) {
    case TMyDB::OpenResult::Opened:
        exitCode = 0;
        return session;
    case TMyDB::OpenResult::Locked:
        std::fprintf(stderr,
                     "tvlib: the library in %s is in use by another program (is Tunevarium "
                     "running?); close it and try again\n",
                     qPrintable(args.folder));
        return nullptr;
    case TMyDB::OpenResult::Failed:
        break;
    }
    std::fprintf(stderr, "tvlib: cannot open the library in %s: %s\n", qPrintable(args.folder),
                 qPrintable(dmm2.store().errorText()));
    return nullptr;
}

QStringList expandFolders(const QStringList &paths)
{
    QStringList out;
    const bool never = false;
    for (const QString &path : paths) {
        // Anything that is not a folder passes through unchanged, even a path that does not exist,
        // and is left for the caller to report. Each folder is replaced by its files, sorted, so
        // the arguments keep their order.
        if (!nativepath::isDir(path)) {
            out << path;
            continue;
        }
        QStringList found;
        TFolderWalk walk(WalkMask::MidiAndZip, never);
        walk.walk(QDir(path).absolutePath(), found);
        std::sort(found.begin(), found.end());
        out << found;
    }
    return out;
}

bool ImportOptions::parse(const TvlibArgs &args, const char *command, const char *needs)
{
    for (int i = 0; i < args.words.size(); ++i) {
        const QString &w = args.words[i];
        // The option takes a value only when another word follows. As the last word, "--category"
        // falls to the unknown-option branch below. A repeated option keeps its last value.
        if ((w == QLatin1String("--category") || w == QLatin1String("--artist")) &&
            i + 1 < args.words.size()) {
            (w == QLatin1String("--category") ? category : artist) = args.words[++i];
        } else if (w == QLatin1String("--no-duplicates")) {
            duplicates = DuplicateCheck::On;
        } else if (w.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "tvlib: %s does not know %s\n", command, qPrintable(w));
            return false;
        } else {
            paths << w;
        }
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "tvlib: %s needs at least one %s\n", command, needs);
        return false;
    }
    return true;
}
