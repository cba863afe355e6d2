/*
 * Keeps a borrowed pointer to the program's resource set and finds entries in its lists by a
 * linear search on id. The first match wins, and an unknown id gives null. The set must outlive
 * the results, which point into its vectors.
 */
#include "platform/resources.h"

#include <algorithm>
#include <stdexcept>

namespace {

const ResourceSet* the_resources = nullptr;

template <typename T>
const T* FindById(const std::vector<T>& list, UINT id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](const T& r) { return r.id == id; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

void AfxSetResources(const ResourceSet* resources)
{
    the_resources = resources;
}

const ResourceSet& AfxGetResources()
{
    // The Find functions all pass here, so a lookup made before AfxSetResources throws instead of
    // reading through null.
    if (!the_resources) throw std::logic_error("no resources set");
    return *the_resources;
}

const MenuResource* FindMenu(UINT id)
{
    return FindById(AfxGetResources().menus, id);
}
const AcceleratorResource* FindAccelerators(UINT id)
{
    return FindById(AfxGetResources().accelerators, id);
}
const DialogResource* FindDialog(UINT id)
{
    return FindById(AfxGetResources().dialogs, id);
}
const IconResource* FindIcon(UINT id)
{
    return FindById(AfxGetResources().icons, id);
}

const char* FindString(UINT id)
{
    const StringResource* s = FindById(AfxGetResources().strings, id);
    return s ? s->text : nullptr;
}
