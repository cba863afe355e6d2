// vesk_png's command line: the frame, the size and the window it is asked
// for, and the two file names.
#pragma once

#include "vesk/image/display_window.h"

namespace vesk {

struct PngArguments {
    // The window the frame is written with.
    enum class Window {
        First,   // the viewer's first: the file's own, held within the sliders
        Given,   // --window, `given` in the file's units
        Preset,  // --preset, the file's window number `preset` (from 1)
        Auto,    // --auto, from the frame's smallest and largest samples
    };

    int frame = 0;
    int size = 0;  // 0: the picture at 1:1
    Window window = Window::First;
    WindowPreset given;
    int preset = 0;
    const char* input = nullptr;
    const char* output = nullptr;
};

// False for a command line that is not one of vesk_png's (the usage text's
// case): an unknown option, a missing or malformed value, more than one
// window, or other than two file names.
bool ParsePngArguments(int argc, char** argv, PngArguments& args);

}  // namespace vesk
