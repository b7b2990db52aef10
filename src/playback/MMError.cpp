/*
 * Builds the text of a mixer failure from its numeric code and the failing function's name,
 * looking the code up in two fixed tables; the code and function are also kept for callers.
 */
#include "playback/MMError.h"

#include <array>

EMMError::EMMError(int code, const std::string &function)
    : std::runtime_error(message(code, function)), m_code(code), m_function(function)
{
}

std::string EMMError::message(int code, const std::string &function)
{
    // For example code 2 in mixerOpen gives "Multimedia System Error 2 - Device ID out of range in
    // mixerOpen".
    return "Multimedia " + category(code) + " Error " + std::to_string(code) + " - " +
           codeText(code) + " in " + function;
}

std::string EMMError::category(int code)
{
    if (code >= 1 && code <= 20)
        return "System";
    if (code >= 1024 && code <= 1026)
        return "Mixer";
    return "Unknown";
}

std::string EMMError::codeText(int code)
{
    static const std::array<const char *, 20> system = {
        "Unspecified error",
        "Device ID out of range",
        "Driver failed enable",
        "Device already allocated",
        "Device handle is invalid",
        "No device driver present",
        "Memory allocation error",
        "Function isn't supported",
        "Error value out of range",
        "Invalid flag passed",
        "Invalid parameter passed",
        "Handle being used simultaneously on another thread (eg callback)",
        "Specified alias not found",
        "Bad registry database",
        "Registry key not found",
        "Registry read error",
        "Registry write error",
        "Registry delete error",
        "Registry value not found",
        "Driver does not call DriverCallback",
    };
    static const std::array<const char *, 3> mixer = {
        "Invalid Mixer Line",
        "Invalid Mixer Control",
        "Invalid Mixer Value",
    };
    // Uses the same ranges as category, so a code's text and its category agree; code 1 is the
    // first system entry, 1024 the first mixer entry, and anything else gets the generic text.
    if (code >= 1 && code <= 20)
        return system[std::size_t(code - 1)];
    if (code >= 1024 && code <= 1026)
        return mixer[std::size_t(code - 1024)];
    return "Unknown error";
}
