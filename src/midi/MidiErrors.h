#pragma once

#include <stdexcept>

// Failures of a MIDI file that breaks the format's rules. The texts are shown to users as they
// are.
class EMidiData : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A byte store that cannot reserve, commit or grow as asked.
class EVirtualMemory : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every other failure of the reader (a short read, a fault while records are filled, a bad
// index) is a plain std::runtime_error with its own text.
