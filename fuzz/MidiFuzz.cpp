#include "MidiInvariants.h"

#include <cstdio>
#include <cstdlib>

// Any input: the load and the duration walk must finish without a crash, a leak, an
// out-of-bounds access, undefined behaviour or a broken model invariant.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        exerciseMidiBytes({data, size});
    } catch (const std::logic_error &error) {
        std::fprintf(stderr, "invariant broken: %s\n", error.what());
        std::abort();
    }
    return 0;
}
