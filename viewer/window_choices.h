// The items of the View menu's window submenu: the file's windows, the
// usual CT windows, the window from the frame's samples, and the file's
// window again, each with its menu text.
#pragma once

#include <string>
#include <vector>

#include "vesk/image/display_window.h"

namespace vesk {

struct WindowChoice {
    enum class Kind {
        Preset,      // `preset`, in the file's units
        Auto,        // from the shown frame's smallest and largest samples
        FileWindow,  // back to the window the file opens with
    };
    Kind kind = Kind::Preset;
    WindowPreset preset;
    std::string text;  // Shift-JIS, with its key ("\tF2") for the first eight
};

// The keys of the first items: F2 to F9.
inline constexpr int kKeyedWindowChoices = 8;
// At most this many items.
inline constexpr int kMaxWindowChoices = 32;

// The automatic window comes first for a file without any window element,
// after the presets otherwise.
std::vector<WindowChoice> WindowChoices(const CPixelSource& pixels);

}  // namespace vesk
