#pragma once

#include <functional>

// Called while an archive is written or extracted: percent runs 0..100; setting abort stops the
// operation at the next opportunity. Runs on the thread doing the work (the user-interface
// thread), so a handler may pump events.
using TZipProgressHandler = std::function<void(int percent, bool &abort)>;
