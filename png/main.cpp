// vesk_png: writes one frame of a DICOM file's image as a PNG file, as the
// viewer first shows it or under the window asked for, whole or scaled down
// to fit a square.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png/arguments.h"
#include "png/messages.h"
#include "png/png_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/locale_text.h"
#include "vesk/image/box_filter.h"
#include "vesk/image/dib_bits_converter.h"
#include "vesk/image/display_window.h"
#include "vesk/image/pixel_source.h"
#include "vesk/image/scaled_frame.h"

int main(int argc, char** argv)
{
    // The locale chooses only the character set texts are shown in.
    std::setlocale(LC_CTYPE, "");
    const vesk::CLocaleText out_text(stdout), err_text(stderr);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\n", out_text(vesk::text::kPngHelp).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vesk_png %s\n", VESK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Every failure: the user's text, then what is known of why.
    auto fail = [&err_text](const CResult& result) {
        std::fprintf(stderr, "%s\n", err_text(result.GetFirstMessage().c_str()).c_str());
        const auto& messages = result.GetMessages();
        for (std::size_t i = 1; i < messages.size(); ++i) std::fprintf(stderr, "vesk_png: %s\n", messages[i].GetText());
        return 1;
    };
    auto fail_with = [&fail](const char* text) { return fail(CResult::Failure(CResult::kFailure, text)); };

    using Window = vesk::PngArguments::Window;
    vesk::PngArguments args;
    if (!vesk::ParsePngArguments(argc, argv, args)) return fail_with(vesk::text::kPngUsage);
    CDicomFile file;
    file.SetBrokenTagSink(nullptr);
    CResult result = file.Load(args.input);
    if (result.IsError()) return fail(result);
    vesk::CPixelSource pixels;
    result = pixels.Open(file.GetRoot());
    if (result.IsError()) return fail(result);
    if (args.frame >= pixels.GetFrameCount()) return fail_with(vesk::text::kNoSuchFrame);

    const vesk::DisplayLayout& layout = pixels.GetDisplayLayout();
    const int channels = layout.frame.samples_per_pixel == 1 ? 1 : 3;
    // Every window is held within the viewer's sliders, as its panel holds
    // it, so that the picture is the viewer's.
    vesk::DisplayWindow window = vesk::PanelWindow(pixels);
    if (args.window == Window::Given || args.window == Window::Preset) {
        const std::vector<vesk::WindowPreset> windows = vesk::FileWindows(pixels);
        if (args.window == Window::Preset && args.preset > static_cast<int>(windows.size()))
            return fail_with(vesk::text::kNoSuchWindow);
        const vesk::WindowPreset& asked = args.window == Window::Given ? args.given : windows[args.preset - 1];
        window = vesk::WithinPanel(pixels, vesk::StoredWindow(pixels, asked));
    }
    int width = layout.frame.columns, height = layout.frame.rows;
    if (args.size) vesk::FitInto(layout.frame.columns, layout.frame.rows, args.size, width, height);
    // A plain frame scaled down is read a band of rows at a time, so that a
    // thumbnail costs neither the whole frame nor its bitmap; --auto needs
    // the whole frame's samples first.
    const int samples = layout.frame.samples_per_pixel, bits = layout.frame.bits_allocated;
    const bool converted = (samples == 1 && (bits == 8 || bits == 16)) || (samples == 3 && bits == 8);
    const bool scaled_down = width != layout.frame.columns || height != layout.frame.rows;
    if (scaled_down && converted && pixels.ReadsRows() && args.window != Window::Auto) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                          static_cast<std::size_t>(channels));
        result = vesk::ScaleFrame(pixels, args.frame, window, width, height, picture.data());
        if (result.IsError()) return fail(result);
        const bool written = vesk::WritePng(args.output, width, height, channels, [&](int y, std::uint8_t* row) {
            std::memcpy(row, picture.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels,
                        static_cast<std::size_t>(width) * channels);
        });
        return written ? 0 : fail_with(vesk::text::kPngWriteFailed);
    }

    CDIBitsConverter image;
    result =
        image.SetImage([&](std::uint8_t* frame, std::size_t size) { return pixels.ReadFrame(args.frame, frame, size); },
                       layout.frame.columns, layout.frame.rows, layout.frame.bits_allocated, layout.bits_stored,
                       layout.frame.samples_per_pixel, layout.is_signed);
    if (result.IsError()) return fail(result);
    // A colour frame has no one range of samples: it keeps the file's window,
    // as in the viewer.
    std::int32_t lowest = 0, highest = 0;
    if (args.window == Window::Auto && image.GetSampleRange(lowest, highest))
        window = vesk::WithinPanel(pixels, vesk::AutoWindow(pixels, lowest, highest));
    image.SetWindow(window.center, window.width, window.nega);
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(image.GetDIBSize()));
    result = image.ConvertToDIB(dib.data());
    if (result.IsError()) return fail(result);

    // The bitmap's rows are blue-green-red, bottom row first, padded to 4
    // bytes; a grey picture has the same three samples.
    const int columns = layout.frame.columns, rows = layout.frame.rows;
    const std::ptrdiff_t stride =
        static_cast<std::ptrdiff_t>((static_cast<std::size_t>(columns) * 3 + 3) & ~std::size_t{3});
    const std::uint8_t* top = dib.data() + (rows - 1) * stride;
    std::ptrdiff_t step = -stride;
    std::vector<std::uint8_t> scaled;
    if (scaled_down) {
        scaled.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        vesk::BoxScale(top, step, columns, rows, 3, scaled.data(), width, height);
        top = scaled.data();
        step = static_cast<std::ptrdiff_t>(width) * 3;
    }
    const bool written = vesk::WritePng(args.output, width, height, channels, [&](int y, std::uint8_t* row) {
        const std::uint8_t* bgr = top + y * step;
        for (int x = 0; x < width; ++x, bgr += 3) {
            if (channels == 1) {
                *row++ = bgr[0];
            } else {
                *row++ = bgr[2];
                *row++ = bgr[1];
                *row++ = bgr[0];
            }
        }
    });
    if (!written) return fail_with(vesk::text::kPngWriteFailed);
    return 0;
}
