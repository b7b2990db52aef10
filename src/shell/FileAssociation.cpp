/*
 * Makes the program the handler for .mid and .rmi files in two places: values under TRegistry's
 * classes root, and a desktop entry set as default through xdg-mime. Before taking a type over,
 * the previous desktop default is saved to a one-line file in the program folder, and restore
 * reads it back. Icons are copied into the user's hicolor theme. Launch at login writes both a
 * TRegistry value and an autostart entry. Every TRegistry use follows the same order: setRootKey,
 * openKey, read or write, then closeKey.
 */
#include "shell/FileAssociation.h"

#include "shell/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kMidMime = QStringLiteral("audio/midi");
const QString kRmiMime = QStringLiteral("audio/x-midi");
// Starting and finishing are each given this limit, so a stuck tool can hold the caller for up to
// twice as long.
constexpr int kToolTimeoutMs = 10000;
constexpr int kCacheUpdateDelayMs = 3000;

QString mimeTypeOf(const QString &extension)
{
    // Any extension other than kRmiExtension maps to audio/midi.
    return extension == TFileAssociation::kRmiExtension ? kRmiMime : kMidMime;
}

struct IconFile
{
    const char *shipped;   // beside the executable
    const char *themePath; // under icons/hicolor/
};
// The first entry, the SVG, is also the DefaultIcon written to the store.
const IconFile kIcons[] = {
    {"TVicon.svg", "scalable/apps/tunevarium.svg"},
    {"TVicon-48.png", "48x48/apps/tunevarium.png"},
    {"TVicon-256.png", "256x256/apps/tunevarium.png"},
};

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character, with
// the escapes of the Exec rules and then those of a string value.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out = arg;
    // Percent signs are doubled in every argument, quoted or not.
    out.replace('%', QStringLiteral("%%"));
    if (std::any_of(arg.begin(), arg.end(), [](QChar c) { return reserved.contains(c); })) {
        QString quoted;
        for (const QChar c : std::as_const(out)) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        out = '"' + quoted + '"';
    }
    // This second layer escapes the string value by doubling every backslash, including those
    // added at 482.
    return out.replace('\\', QStringLiteral("\\\\"));
}

// Desktop files are written whole under a temporary name and renamed, so readers never see
// half a file; they are not flushed to the disk: they are made again at every start.
bool writeIfChanged(const QString &path, const QByteArray &bytes, QString *error)
{
    // An identical file returns false without writing. False is also returned on failure, so
    // callers tell the two apart by the error text.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
        existing.readAll() == bytes)
        return false;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary file sits beside the target, so the rename stays on one file system and
    // replaces the target in one step.
    const QString temp = path + QStringLiteral(".new");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
        // Partial temporary output is deleted.
        file.remove();
        return false;
    }
    file.close();
    // POSIX rename is used because it overwrites an existing target, which QFile::rename refuses
    // to do.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return false;
    }
    return true;
}

QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first line is read, with the CR LF from writeOneLine stripped. An unreadable file
    // gives an empty string, which restore treats as no previous owner.
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The file of one line that the previous owner of an extension is kept in, as string lists
// are saved: the line and CR LF.
bool writeOneLine(const QString &path, const QString &line)
{
    QSaveFile file(path);
    const QByteArray bytes = line.toUtf8() + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool runTool(const QString &program, const QStringList &args, QString *output, QString *error)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(kToolTimeoutMs) || !process.waitForFinished(kToolTimeoutMs)) {
        *error = program + QStringLiteral(": ") + process.errorString();
        // On a timeout the process is killed and waited for, so the QProcess is not destroyed
        // while still running.
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + ' ' + args.join(' ') + QStringLiteral(" failed: ") +
                 QString::fromUtf8(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace

TFileAssociation::TFileAssociation(TRegistry &registry, ShellPaths paths, QString title)
    : m_registry(registry), m_paths(std::move(paths)), m_title(std::move(title)),
      m_class(m_title + QStringLiteral(".Document"))
{
}

QString TFileAssociation::command(QChar verb) const
{
    // For example, executable /usr/bin/tv with verb 'P' gives "/usr/bin/tv" P"%1", with the verb
    // and the quoted file joined.
    return '"' + m_paths.executable + QStringLiteral("\" ") + verb + QStringLiteral("\"%1\"");
}

void TFileAssociation::registerDocumentType()
{
    // The root key is set here, as in every method that uses the store.
    m_registry.setRootKey(RegRoot::ClassesRoot);
    m_registry.writeValues(
        {
            {m_class, QString(), m_title + QStringLiteral(" MIDI file")},
            {m_class + QStringLiteral("\\Shell\\Open\\Command"), QString(), command('P')},
            {m_class + QStringLiteral("\\Shell\\Play\\Command"), QString(), command('P')},
            {m_class + QStringLiteral("\\Shell\\Send as email\\Command"), QString(), command('M')},
            {m_class + QStringLiteral("\\Shell\\Zip into database\\Command"), QString(),
             command('Z')},
            {m_class + QStringLiteral("\\DefaultIcon"), QString(),
             m_paths.iconFolder + QLatin1String(kIcons[0].shipped)},
        },
        TRegistry::Durability::Unflushed);

    // Icons are installed before the entry that names kIconName.
    installIcons();
    // The cache refresh is only scheduled when the entry's bytes changed.
    if (writeIfChanged(m_paths.desktopEntryPath(), desktopEntryText().toUtf8(), &m_error)) {
        // The desktop's cache of MIME handlers follows, once start-up is over: starting a
        // process from this one costs tens of milliseconds, and nobody waits for the cache.
        const QString tool =
            QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (!tool.isEmpty()) {
            // The lambda captures copies of the tool and folder, so it does not depend on this
            // object when it runs three seconds later.
            QTimer::singleShot(kCacheUpdateDelayMs, [tool, folder = m_paths.applicationsFolder()] {
                // Detached: nothing waits for it or reads its result.
                QProcess::startDetached(tool, {folder});
            });
        }
    }
}

void TFileAssociation::installIcons()
{
    const QString theme = m_paths.dataHome + QStringLiteral("/icons/hicolor/");
    for (const IconFile &icon : kIcons) {
        const QFileInfo shipped(m_paths.iconFolder + QLatin1String(icon.shipped));
        const QFileInfo installed(theme + QLatin1String(icon.themePath));
        // An installed icon of the same size as the shipped one counts as current; a missing
        // shipped icon is skipped.
        if (!shipped.exists() || (installed.exists() && installed.size() == shipped.size()))
            continue;
        QDir().mkpath(installed.absolutePath());
        // QFile::copy will not overwrite, so the old copy is removed first.
        QFile::remove(installed.filePath());
        QFile::copy(shipped.filePath(), installed.filePath());
    }
}

QString TFileAssociation::desktopEntryText() const
{
    const QString exe = execArgument(m_paths.executable);
    const auto exec = [&](char verb) {
        // For example, an executable /usr/bin/tv and verb 'P' give Exec=/usr/bin/tv P%f.
        return QStringLiteral("Exec=") + exe + ' ' + verb + QStringLiteral("%f\n");
    };
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=") +
           m_title +
           QStringLiteral("\n"
                          "GenericName=MIDI jukebox\n"
                          "Comment=MIDI music library manager and jukebox\n") +
           exec('P') + QStringLiteral("Icon=") + kIconName +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "MimeType=audio/midi;audio/x-midi;\n"
                          "Categories=AudioVideo;Audio;Player;\n"
                          "Actions=Play;SendAsEmail;ZipIntoDatabase;\n"
                          "\n[Desktop Action Play]\nName=Play\n") +
           exec('P') + QStringLiteral("\n[Desktop Action SendAsEmail]\nName=Send as email\n") +
           exec('M') +
           QStringLiteral("\n[Desktop Action ZipIntoDatabase]\nName=Zip into database\n") +
           exec('Z');
}

QString TFileAssociation::queryDefault(const QString &mimeType)
{
    QString out;
    QString error;
    // Any failure (no tool, a timeout or a nonzero exit) gives an empty string, the same as having
    // no default; the error is discarded.
    if (!runTool(QStringLiteral("xdg-mime"),
                 {QStringLiteral("query"), QStringLiteral("default"), mimeType}, &out, &error))
        return {};
    return out;
}

bool TFileAssociation::isDefaultPlayer()
{
    m_registry.setRootKey(RegRoot::ClassesRoot);
    for (const QString &extension : {kMidExtension, kRmiExtension}) {
        // Both extensions must map to m_class in the store, and the key is closed whether or not
        // it opened.
        const bool ours = m_registry.openKey(extension, KeyAccess::ReadOnly) &&
                          m_registry.readString(QString()) == m_class;
        m_registry.closeKey();
        if (!ours)
            return false;
    }
    // The store says so; the desktop must agree (the user may have chosen another player
    // in the desktop's own settings since).
    return queryDefault(kMidMime) == kDesktopEntry && queryDefault(kRmiMime) == kDesktopEntry;
}

bool TFileAssociation::takeOver(const QString &extension, const QString &saveFile)
{
    const QString mime = mimeTypeOf(extension);
    // The current owner is read before anything changes, so it can be saved.
    QString previous = queryDefault(mime);
    m_registry.setRootKey(RegRoot::ClassesRoot);
    const bool stored = m_registry.openKey(extension, KeyAccess::ReadOnly) &&
                        m_registry.readString(QString()) == m_class;
    m_registry.closeKey();
    // When the store and the desktop already name this program, nothing is saved, so a repeated
    // call never overwrites the saved owner with our own entry.
    if (!stored || previous != kDesktopEntry) {
        // The desktop may name our entry without anyone having chosen it (the only one for
        // the type): then nobody owned the type before.
        if (previous == kDesktopEntry)
            previous.clear();
        const QString path = m_paths.programFolder + saveFile;
        QFile::remove(path);
        // This throws before the desktop default or the store is changed.
        if (!writeOneLine(path, previous))
            throw EShellError("Unable to save key data for " + extension.toStdString());
        // If xdg-mime fails, the store value is left unwritten, but the save file has already been
        // written.
        if (!setDesktopDefault(mime, kDesktopEntry))
            return false;
    }
    // The store value is rewritten on every successful path, even when it is already ours.
    const bool written = m_registry.openKey(extension, KeyAccess::CreateIfMissing) &&
                         m_registry.writeString(QString(), m_class);
    m_registry.closeKey();
    return written;
}

bool TFileAssociation::makeDefault()
{
    const bool mid = takeOver(kMidExtension, kOldMidKey);
    // The .rmi result is ignored; only the .mid result is returned.
    takeOver(kRmiExtension, kOldRmiKey);
    return mid;
}

bool TFileAssociation::restore(const QString &extension, const QString &saveFile)
{
    const QString path = m_paths.programFolder + saveFile;
    // Without a save file nothing is changed.
    if (!QFileInfo::exists(path))
        return false;
    const QString previous = readFirstLine(path);
    m_registry.setRootKey(RegRoot::ClassesRoot);
    const bool stored = m_registry.openKey(extension, KeyAccess::CreateIfMissing) &&
                        m_registry.writeString(QString(), previous);
    m_registry.closeKey();
    const QString mime = mimeTypeOf(extension);
    const bool desktop =
        previous.isEmpty() ? removeOurDefault(mime) : setDesktopDefault(mime, previous);
    return stored && desktop;
}

TFileAssociation::Restored TFileAssociation::restorePrevious()
{
    Restored result;
    result.mid = restore(kMidExtension, kOldMidKey);
    result.rmi = restore(kRmiExtension, kOldRmiKey);
    // Only the .rmi save file is deleted here.
    if (result.rmi)
        QFile::remove(m_paths.programFolder + kOldRmiKey);
    return result;
}

bool TFileAssociation::setDesktopDefault(const QString &mimeType, const QString &entry)
{
    // xdg-mime takes the entry before the MIME type; any failure goes to m_error.
    return runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), entry, mimeType},
                   nullptr, &m_error);
}

// Nobody owned the type before us: our entry leaves the user's defaults list, and the
// desktop's own choice applies again.
bool TFileAssociation::removeOurDefault(const QString &mimeType)
{
    m_error.clear();
    const QString path = m_paths.configHome + QStringLiteral("/mimeapps.list");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    // Splitting and joining on '\n' keeps every other line, and the final empty element keeps the
    // trailing newline.
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    bool inDefaults = false;
    const QString prefix = mimeType + '=';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith('[')) {
            inDefaults = line.trimmed() == QLatin1String("[Default Applications]");
        } else if (inDefaults && line.startsWith(prefix)) {
            // For example, "audio/midi=E;other.desktop;", where E is kDesktopEntry, becomes
            // "audio/midi=other.desktop;", while "audio/midi=E;" is removed.
            QStringList handlers = line.mid(prefix.size()).split(';', Qt::SkipEmptyParts);
            handlers.removeAll(kDesktopEntry);
            if (handlers.isEmpty())
                lines.removeAt(i--);
            else
                lines[i] = prefix + handlers.join(';') + ';';
        }
    }
    // Succeeds when the file was written or was already unchanged, meaning no error was recorded.
    return writeIfChanged(path, lines.join('\n').toUtf8(), &m_error) || m_error.isEmpty();
}

bool TFileAssociation::setLaunchAtLogin(LaunchAtLogin launch)
{
    m_registry.setRootKey(RegRoot::CurrentUser);
    bool stored =
        m_registry.openKey(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                           KeyAccess::CreateIfMissing);
    const QString entry = m_paths.autostartEntryPath();
    bool desktop = true;
    m_error.clear();
    if (launch == LaunchAtLogin::On) {
        // The value is written only if the key opened.
        stored = stored && m_registry.writeString(m_title, m_paths.executable);
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + m_title +
                             QStringLiteral("\nExec=") + execArgument(m_paths.executable) +
                             QStringLiteral("\nIcon=") + kIconName +
                             QStringLiteral("\nTerminal=false\n");
        // The return value is ignored; success is judged by m_error, which was cleared at 768.
        writeIfChanged(entry, text.toUtf8(), &m_error);
        desktop = m_error.isEmpty();
    } else {
        // An absent value counts as removed.
        if (stored && m_registry.valueExists(m_title))
            stored = m_registry.deleteValue(m_title);
        // A missing autostart file counts as success.
        desktop = !QFileInfo::exists(entry) || QFile::remove(entry);
    }
    // The key is closed even when openKey failed.
    m_registry.closeKey();
    return stored && desktop;
}
