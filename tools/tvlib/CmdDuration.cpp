#include "TvlibCommand.h"
#include "midi/MidiData.h"
#include "midi/MidiPosition.h"

#include <cstdio>

// tvlib duration FILE...: per file, its kind, its whole seconds (0 for a RIFF file, -1 when it
// cannot be read as a MIDI file) and its path, tab-separated. One model serves every file, as
// in the program.
int cmdDuration(const TvlibArgs &args)
{
    if (args.words.isEmpty()) {
        std::fprintf(stderr, "usage: tvlib duration FILE...\n");
        return 2;
    }
    TMidiData model;
    for (const QString &word : args.words) {
        const std::string path = word.toStdString();
        std::int64_t size = 0;
        const std::int32_t kind = MidiFileKind(path, size);
        const std::int32_t seconds = kind == 2 ? 0 : MidiFileSeconds(model, path);
        std::printf("%d\t%d\t%s\n", kind, seconds, path.c_str());
    }
    return 0;
}
