#pragma once

#include <QString>

// Seconds as shown in the grids and stored in title records: "?" below one second, m:ss below an
// hour, h:mm:ss from an hour on.
QString durationText(int seconds);
