#include "shell/PeVersionInfo.h"

#include <cstdint>
#include <cstdlib>

// Any input: reading the version information of a plug-in file must finish without a crash,
// a leak, an out-of-bounds access or undefined behaviour, and what it reads must be usable.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto info = PeVersionInfo::read({data, size});
    if (info) {
        for (const auto &[key, value] : info->strings) {
            if (key.size() > size || value.size() > 3 * size)
                std::abort(); // more text than the input could hold
        }
        (void)info->lines();
    }
    (void)PeVersionInfo::listing({data, size});
    return 0;
}
