#pragma once

#include <stdexcept>
#include <string>

// A mixer function failed: "Multimedia <category> Error <code> - <text> in <function>".
class EMMError : public std::runtime_error
{
public:
    EMMError(int code, const std::string &function);

    int code() const { return m_code; }
    const std::string &function() const { return m_function; }

    static std::string message(int code, const std::string &function);
    // "System" for 1 to 20, "Mixer" for 1024 to 1026, "Unknown" otherwise.
    static std::string category(int code);
    static std::string codeText(int code);

private:
    int m_code;
    std::string m_function;
};
