// The program's resources as data: menus, accelerator tables, the string
// table, dialog templates, icons and the version record. Texts are Shift-JIS
// bytes; the layer converts them only where the toolkit needs them.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

struct MenuItemResource {
    const char* text;  // with "&" mnemonics and "\t" shortcut text; none for a separator
    UINT command;      // 0 for a separator
    // A submenu whose items the program sets (CFrameWnd::SetSubmenuItems);
    // `command` names it.
    bool submenu = false;
    // An item with a check mark, which the program sets through CCmdUI.
    bool check = false;
};

struct PopupResource {
    const char* text;
    std::vector<MenuItemResource> items;
};

struct MenuResource {
    UINT id;
    std::vector<PopupResource> popups;
};

struct AcceleratorEntry {
    BYTE flags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
    WORD key;    // a virtual key: 'A'..'Z', '0'..'9', VK_...
    UINT command;
};

struct AcceleratorResource {
    UINT id;
    std::vector<AcceleratorEntry> entries;
};

struct StringResource {
    UINT id;
    const char* text;  // "prompt\ntool tip" for commands
};

enum class ControlKind { Trackbar, Static, CheckBox, PushButton, Icon };

struct DialogItemResource {
    ControlKind kind;
    int id;  // -1 for a static text without id
    const char* text;
    int x, y, cx, cy;  // dialog units
    DWORD style;
};

struct DialogResource {
    UINT id;
    int x, y, cx, cy;  // dialog units
    DWORD style;
    const char* caption;
    const char* font;
    int point_size;
    std::vector<DialogItemResource> items;
};

// A 16-colour image: one character per pixel, '0'..'9' and 'a'..'f' indexing
// the standard 16-colour palette.
struct IconImage {
    int size;
    const char* const* rows;  // `size` rows of `size` characters
};

struct IconResource {
    UINT id;
    std::vector<IconImage> images;
};

struct VersionResource {
    WORD file_version[4];
    WORD product_version[4];
    const char* internal_name;
    const char* file_description;
    const char* product_name;
    WORD language;
    WORD code_page;
};

struct ResourceSet {
    std::vector<MenuResource> menus;
    std::vector<AcceleratorResource> accelerators;
    std::vector<StringResource> strings;
    std::vector<DialogResource> dialogs;
    std::vector<IconResource> icons;
    VersionResource version;
};

// The program hands its resources to the layer once, before the application
// starts; the layer looks them up by id.
void AfxSetResources(const ResourceSet* resources);
const ResourceSet& AfxGetResources();

const MenuResource* FindMenu(UINT id);
const AcceleratorResource* FindAccelerators(UINT id);
const DialogResource* FindDialog(UINT id);
const IconResource* FindIcon(UINT id);
// The string of that id, or none.
const char* FindString(UINT id);
