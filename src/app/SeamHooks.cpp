/*
 * Clears every hook this holder set when it is destroyed, and stops the program at the call site
 * when a hook is set twice.
 */
#include "SeamHooks.h"

#include <QtGlobal>

SeamHooks::~SeamHooks()
{
    for (const auto &clear : m_clear)
        clear();
}

void SeamHooks::alreadySet(const std::source_location &where)
{
    qFatal("%s:%u sets a main-window hook that another subsystem has set already",
           where.file_name(), unsigned(where.line()));
}
