#include "png/arguments.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

// A whole positive number (or 0 when `zero` allows it); false for anything else.
bool ParseCount(const char* text, bool zero, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (!*text || *end || number < (zero ? 0 : 1) || number > 1 << 30) return false;
    value = static_cast<int>(number);
    return true;
}

// A finite number that is the whole of [first, last), read alike in every
// locale.
bool ParseDecimal(const char* first, const char* last, double& value)
{
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && std::isfinite(value);
}

// CENTER,WIDTH
bool ParseWindow(const char* text, WindowPreset& window)
{
    const char* comma = std::strchr(text, ',');
    return comma && ParseDecimal(text, comma, window.center) &&
           ParseDecimal(comma + 1, comma + std::strlen(comma), window.width);
}

}  // namespace

bool ParsePngArguments(int argc, char** argv, PngArguments& args)
{
    using Window = PngArguments::Window;
    std::vector<const char*> names;
    bool options = true;
    // A second window option is refused rather than one overriding the other.
    auto choose = [&args](Window window) {
        if (args.window != Window::First) return false;
        args.window = window;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "--frame") == 0) {
            if (++i == argc || !ParseCount(argv[i], true, args.frame)) return false;
        } else if (options && std::strcmp(a, "--size") == 0) {
            if (++i == argc || !ParseCount(argv[i], false, args.size)) return false;
        } else if (options && std::strcmp(a, "--window") == 0) {
            if (++i == argc || !choose(Window::Given) || !ParseWindow(argv[i], args.given)) return false;
        } else if (options && std::strcmp(a, "--preset") == 0) {
            if (++i == argc || !choose(Window::Preset) || !ParseCount(argv[i], false, args.preset)) return false;
        } else if (options && std::strcmp(a, "--auto") == 0) {
            if (!choose(Window::Auto)) return false;
        } else if (options && a[0] == '-' && a[1]) {
            return false;
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2) return false;
    args.input = names[0];
    args.output = names[1];
    return true;
}

}  // namespace vesk
