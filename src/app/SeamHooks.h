#pragma once

#include "MasterSeams.h"

#include <functional>
#include <source_location>
#include <type_traits>
#include <vector>

// The hooks one subsystem sets on the main window's seams, held for the subsystem's lifetime:
// each hook set through it is cleared again when it is destroyed, so a step never reaches a
// subsystem that has gone. A subsystem keeps one as a member, initialised from the seams:
//
//     SeamHooks m_hooks{master.seams()};
//     m_hooks.set(&MasterSeams::openDatabase, [this] { openDatabase(); });
//
// Every hook has one owner. Setting a hook that is already set is a programming error and
// stops the program with the place of the second set, so no subsystem silently replaces or
// wraps another's step, and the order in which the subsystems are made does not matter.
class SeamHooks
{
public:
    explicit SeamHooks(MasterSeams &seams) : m_seams(seams) {}
    ~SeamHooks();
    SeamHooks(const SeamHooks &) = delete;
    SeamHooks &operator=(const SeamHooks &) = delete;

    template <typename Signature>
    void set(std::function<Signature> MasterSeams::*hook,
             std::type_identity_t<std::function<Signature>> action,
             std::source_location where = std::source_location::current())
    {
        std::function<Signature> &slot = m_seams.*hook;
        if (slot)
            alreadySet(where);
        slot = std::move(action);
        m_clear.push_back([&slot] { slot = nullptr; });
    }

private:
    [[noreturn]] static void alreadySet(const std::source_location &where);

    MasterSeams &m_seams;
    std::vector<std::function<void()>> m_clear;
};
