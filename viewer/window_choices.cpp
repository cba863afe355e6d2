#include "viewer/window_choices.h"

#include "viewer/messages.h"
#include "viewer/pixel_readout.h"

namespace vesk {

namespace {

// A name from the file as a menu shows it: its characters are the file's
// own character set, so only printable ASCII is kept, and "&" is no mnemonic.
std::string MenuName(const std::string& name)
{
    std::string shown;
    for (const char c : name) {
        if (c == '&') {
            shown += "&&";
        } else {
            shown += c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    return shown;
}

WindowChoice Preset(const WindowPreset& preset, const std::string& name)
{
    return {WindowChoice::Kind::Preset, preset,
            name + "  " + ReadoutNumber(preset.center) + " / " + ReadoutNumber(preset.width)};
}

// An item without a preset, its fields set one by one: GCC 12 takes the
// empty preset of a braced list for uninitialised when it inlines it.
WindowChoice Item(WindowChoice::Kind kind, const char* text)
{
    WindowChoice choice;
    choice.kind = kind;
    choice.text = text;
    return choice;
}

}  // namespace

std::vector<WindowChoice> WindowChoices(const CPixelSource& pixels)
{
    const ImageDescription& d = pixels.GetDescription();
    const bool grey = TakesModalityWindows(pixels);
    const WindowChoice automatic = Item(WindowChoice::Kind::Auto, text::kAutoWindow);
    std::vector<WindowChoice> choices;
    const bool file_window = d.window_center || d.window_width;
    if (grey && !file_window) choices.push_back(automatic);
    const std::vector<WindowPreset> windows = FileWindows(pixels);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::string name =
            windows[i].name.empty() ? text::kFileWindowName + (" " + std::to_string(i + 1)) : MenuName(windows[i].name);
        choices.push_back(Preset(windows[i], name));
    }
    for (const WindowPreset& preset : CtWindows(pixels)) choices.push_back(Preset(preset, preset.name));
    if (grey && file_window) choices.push_back(automatic);
    // Room for the last item whatever the file holds.
    if (choices.size() >= static_cast<std::size_t>(kMaxWindowChoices)) choices.resize(kMaxWindowChoices - 1);
    choices.push_back(Item(WindowChoice::Kind::FileWindow, text::kFileWindowAgain));
    for (std::size_t i = 0; i < choices.size() && i < static_cast<std::size_t>(kKeyedWindowChoices); ++i)
        choices[i].text += "\tF" + std::to_string(i + 2);
    return choices;
}

}  // namespace vesk
