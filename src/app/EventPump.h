#pragma once

// Long work in the window's thread (imports, scans, loading the library) lets the window answer
// now and then. Processing events after every file or record would repaint the window each time,
// which costs more than the work itself in a big library; this processes them at most every
// 25 ms, which a user still sees as smooth.
void pumpEventsNowAndThen();
