#include "platform/command_ids.h"

#include <wx/defs.h>

#include <map>

namespace {

std::map<UINT, int>& ToToolkit()
{
    static std::map<UINT, int> ids;
    return ids;
}

std::map<int, UINT>& FromToolkit()
{
    static std::map<int, UINT> commands;
    return commands;
}

}  // namespace

int ToolkitCommandId(UINT command)
{
    auto [it, added] = ToToolkit().try_emplace(command, 0);
    if (added) {
        it->second = wxID_HIGHEST + 1 + static_cast<int>(ToToolkit().size());
        FromToolkit()[it->second] = command;
    }
    return it->second;
}

UINT CommandFromToolkit(int id)
{
    auto it = FromToolkit().find(id);
    return it == FromToolkit().end() ? 0 : it->second;
}
