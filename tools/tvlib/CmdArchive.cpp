#include "LibraryAccess.h"
#include "TerminalZip.h"
#include "acquisition/ArchiveCreator.h"

#include <cstdio>

namespace {

// Archiving without windows: nothing to show, nothing stops it, the result goes to stdout.
class TerminalArchiveHost : public ArchiveHost
{
public:
    void setBusy(bool) override {}
    void setPrepared(int) override {}
    void pumpMessages() override {}
    bool stopRequested() const override { return false; }
    void showResult(MessageType, const QString &text) override
    {
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        std::printf("%s\n", qPrintable(lines));
        std::fflush(stdout);
    }
};

} // namespace

// Writes titles (every live title when no key is given) into one ZIP archive, as the Archive
// commands do. Exit 0 when every title is in the archive, 1 otherwise.
int cmdArchive(const TvlibArgs &args)
{
    if (args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: archive needs the archive's name\n");
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    TerminalZip zip;
    if (!zip.attach(store))
        return 2;
    QStringList keys = args.words.mid(1);
    if (keys.isEmpty()) {
        for (int position = 1; position <= store.count(); ++position) {
            TitleRec rec;
            if (store.getRecordAt(position, rec) && rec.live)
                keys << QString::number(rec.titleKey);
        }
    }
    if (keys.isEmpty()) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(ArchiveText::kNoTitles));
        return 1;
    }
    TerminalArchiveHost host;
    TArchiveCreator creator(store, zip.operations(), host, zip.scratchFolder());
    const TArchiveOutcome outcome = creator.CreateArchive(args.words.first(), keys);
    return outcome.kind == TArchiveOutcome::Kind::Completed ? 0 : 1;
}
