/*
 * Finds the browser's plug-in folders from two store keys and works on the files in them. It
 * copies or deletes the program's plug-in file, and it renames conflicting plug-ins aside with a
 * prefix and suffix, or back again. Each public operation re-reads the folder list, so a change in
 * the store is seen on the next call. conflicts decides by reading a candidate's version strings
 * through PeVersionInfo. The "DisableTempConPI" flag lives here, and every set, changed or not, is
 * passed on to the listener.
 */
#include "shell/NavigatorPlugIns.h"

#include "platform/MessageBus.h"
#include "shell/PeVersionInfo.h"
#include "shell/Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kNavigatorKey = QStringLiteral("Software\\Netscape\\Netscape Navigator");
// Candidate plug-ins. The same pattern wrapped by disabledName finds the renamed ones.
const QString kCandidates = QStringLiteral("NP*.dll");
const QString kDisabledPrefix = QStringLiteral("TVX");
const QString kDisabledSuffix = QStringLiteral("BAK");
// Plug-ins are small libraries; a larger file is not read whole to look for its version.
constexpr qint64 kMaxPlugInSize = 256 * 1024 * 1024;

// Keeps folder strings uniform, so file names can be appended directly and duplicates compare
// equal.
QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

// The whole-file copy: the target appears complete or not at all.
bool copyWholeFile(const QString &source, const QString &target, QString *error)
{
    // The source is read whole into memory before the target is opened. A short write or a failed
    // commit discards the temporary file, and the message then names the target.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Copyfile exception1: ") + source + QStringLiteral(": ") +
                 in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("Copyfile exception2: ") + target + QStringLiteral(": ") +
                 out.errorString();
        return false;
    }
    return true;
}

bool renameFile(const QString &from, const QString &to, const TNavigatorPlugIns::Report &report)
{
    if (QFile::rename(from, to))
        return true;
    // report may be empty; the failure is then silent and the caller only sees false.
    if (report)
        report(QStringLiteral("Unable to rename ") + from + QStringLiteral(" to ") + to);
    return false;
}

} // namespace

TNavigatorPlugIns::TNavigatorPlugIns(TRegistry &registry, QString programFolder)
    : m_registry(registry), m_programFolder(std::move(programFolder))
{
}

QStringList TNavigatorPlugIns::plugInFolders() const
{
    QStringList folders;
    const auto add = [&folders](const QString &folder) {
        if (folder.isEmpty())
            return;
        // A path with and without a trailing '/' becomes the same entry; for example,
        // "/opt/nav/plugins" and "/opt/nav/plugins/" are added once.
        const QString path = withSlash(QDir::cleanPath(folder));
        if (!folders.contains(path))
            folders << path;
    };
    // The registry object's root and open key are shared state. Each lookup sets the root and
    // closes the key afterwards, so every open is paired with a close whether or not it succeeded.
    m_registry.setRootKey(RegRoot::LocalMachine);
    QString version;
    if (m_registry.openKey(kNavigatorKey, KeyAccess::ReadOnly))
        version = m_registry.readString(QStringLiteral("CurrentVersion"));
    m_registry.closeKey();
    // The machine-wide folder takes two steps: CurrentVersion names the subkey, whose "Main" holds
    // "PlugIns Directory". With no version, the second open is skipped.
    if (!version.isEmpty() &&
        m_registry.openKey(kNavigatorKey + '\\' + version + QStringLiteral("\\Main"),
                           KeyAccess::ReadOnly))
        add(m_registry.readString(QStringLiteral("PlugIns Directory")));
    m_registry.closeKey();

    m_registry.setRootKey(RegRoot::CurrentUser);
    if (m_registry.openKey(kNavigatorKey + QStringLiteral("\\Main"), KeyAccess::ReadOnly)) {
        const QString install = m_registry.readString(QStringLiteral("Install Directory"));
        // The per-user key gives the install folder, to which the fixed "/Program/Plugins" is
        // appended.
        if (!install.isEmpty())
            add(install + QStringLiteral("/Program/Plugins"));
    }
    m_registry.closeKey();
    return folders;
}

bool TNavigatorPlugIns::isInstalled() const
{
    const QStringList folders = plugInFolders();
    return std::any_of(folders.begin(), folders.end(),
                       [](const QString &f) { return QFileInfo::exists(f + kPlugInFile); });
}

int TNavigatorPlugIns::install(const Report &report)
{
    int copied = 0;
    for (const QString &folder : plugInFolders()) {
        QString error;
        // The program folder is joined to the file name with no separator, so it must already end
        // in one.
        if (copyWholeFile(m_programFolder + kPlugInFile, folder + kPlugInFile, &error))
            ++copied;
        else if (report)
            report(error);
    }
    return copied;
}

int TNavigatorPlugIns::remove()
{
    int removed = 0;
    for (const QString &folder : plugInFolders()) {
        // Folders without the file are not counted. Failed deletions are neither counted nor
        // reported.
        if (QFile::exists(folder + kPlugInFile) && QFile::remove(folder + kPlugInFile))
            ++removed;
    }
    return removed;
}

QStringList TNavigatorPlugIns::filesIn(const QString &pattern) const
{
    QStringList files;
    for (const QString &folder : plugInFolders()) {
        // Searches subfolders too, including hidden files. The combined list is sorted, so renames
        // happen in a stable order.
        QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

QString TNavigatorPlugIns::disabledName(const QString &fileName)
{
    // For example, "NPmidi.dll" becomes "TVXNPmidi.dllBAK". Applied to "NP*.dll", it yields the
    // pattern "TVXNP*.dllBAK".
    return kDisabledPrefix + fileName + kDisabledSuffix;
}

bool TNavigatorPlugIns::conflicts(const QString &path)
{
    const QFileInfo info(path);
    // The program's own plug-in is never treated as a conflict, whatever its version data says.
    if (info.fileName().contains(QLatin1String("tvarium"), Qt::CaseInsensitive))
        return false;
    QFile file(path);
    // Files over the size cap, or that cannot be opened, are taken as not conflicting.
    if (info.size() > kMaxPlugInSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const std::string listing = PeVersionInfo::listing(
        {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())});
    // Both words must be on the same "name=value" line, compared in upper case. For example,
    // "FileExtents=mid|rmi" becomes "FILEEXTENTS=MID|RMI" and matches; a value of "midi" would
    // match too.
    const QStringList lines =
        QString::fromStdString(listing).toUpper().split(QStringLiteral("\r\n"));
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QLatin1String("FILEEXTENTS")) && line.contains(QLatin1String("MID"));
    });
}

int TNavigatorPlugIns::disableConflicting(const Report &report)
{
    int renamed = 0;
    for (const QString &path : filesIn(kCandidates)) {
        if (!conflicts(path))
            continue;
        const QFileInfo info(path);
        // Renamed within its own folder, so reenable finds it under the same plug-in folder.
        if (renameFile(path, info.absolutePath() + '/' + disabledName(info.fileName()), report))
            ++renamed;
    }
    // Cleared even when nothing was renamed, so a permanent disable ends any temporary one.
    setDisableTempConPI(false);
    return renamed;
}

int TNavigatorPlugIns::disableForThisRun(const Report &report)
{
    // The listener hears false from disableConflicting and then true.
    const int renamed = disableConflicting(report);
    setDisableTempConPI(true);
    return renamed;
}

int TNavigatorPlugIns::reenable(const Report &report)
{
    int renamed = 0;
    for (const QString &path : filesIn(disabledName(kCandidates))) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // Strips the three-character prefix and suffix. "TVXNPmidi.dllBAK" has 16 characters, so
        // mid(3, 10) gives "NPmidi.dll". The flag is left to the caller.
        const QString former = name.mid(
            kDisabledPrefix.size(), name.size() - kDisabledPrefix.size() - kDisabledSuffix.size());
        if (renameFile(path, info.absolutePath() + '/' + former, report))
            ++renamed;
    }
    return renamed;
}

int TNavigatorPlugIns::openBrowserWindows()
{
    const QList<BusWindowRef> windows = MessageBus::windows();
    return int(std::count_if(windows.begin(), windows.end(), [](const BusWindowRef &w) {
        // Titles are compared in upper case, so the name matches in any letter case.
        return w.title.toUpper().contains(QLatin1String("NETSCAPE"));
    }));
}

void TNavigatorPlugIns::setDisableTempConPI(bool on)
{
    m_disableTempConPI = on;
    // The listener is called on every set, even when the value does not change.
    if (m_listener)
        m_listener(on);
}

void TNavigatorPlugIns::setDisableTempConPIListener(std::function<void(bool)> listener)
{
    m_listener = std::move(listener);
}
