// Command routing: a command id travels from the view to the frame to the
// application until a command map has an entry for it. Asking with a CCmdUI
// instead of executing tells whether anyone handles it, which is how menu
// items without a handler come out disabled.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int state = 1) { check = state; }

    UINT m_nID;
    bool enabled = true;
    int check = 0;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Runs the handler of `id` when `ui` is null; otherwise only reports
    // whether there is one. True when handled. Targets that route further
    // (frames) extend this; the default consults the target's own map.
    virtual bool OnCmdMsg(UINT id, CCmdUI* ui) { return OnCommand(id, ui); }

protected:
    // The target's own command map, usually one DispatchCommand call.
    virtual bool OnCommand(UINT, CCmdUI*) { return false; }
};

template <class T>
struct CommandEntry {
    UINT id;
    void (T::*handler)();
};

// Looks `id` up in a class's command map and runs or reports its handler.
template <class T, std::size_t N>
bool DispatchCommand(T* target, const CommandEntry<T> (&map)[N], UINT id, CCmdUI* ui)
{
    for (const auto& entry : map) {
        if (entry.id != id) continue;
        if (!ui) (target->*entry.handler)();
        return true;
    }
    return false;
}
