// Images made for the codec tests: generated samples of any layout and
// precision, written as a secondary capture file for the peers' encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/frame_files.h"
#include "tools/dicom_writer.h"
#include "vesk/image/frame_decoder.h"

namespace vesk::test {

struct Image : FirstFrame {
    unsigned Sample(std::size_t i) const
    {
        return layout.bits_allocated == 8 ? samples[i] : samples[2 * i] | samples[2 * i + 1] << 8;
    }
    std::size_t Count() const { return samples.size() / static_cast<std::size_t>(layout.bits_allocated / 8); }
};

// A UID padded to an even length.
inline std::string Uid(std::string uid)
{
    if (uid.size() % 2) uid += '\0';
    return uid;
}

// A secondary capture file of the image (of `frames` frames one after the
// other); with a frame, that frame encapsulated, of transfer syntax `syntax`.
inline void WriteImageFile(const std::string& path, const Image& image,
                           const std::vector<std::uint8_t>* frame = nullptr,
                           const char* syntax = "1.2.840.10008.1.2.4.57", int frames = 1)
{
    const vesk::CFrameLayout& l = image.layout;
    const std::string sop_class = Uid("1.2.840.10008.5.1.4.1.1.7");
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0002, "UI", sop_class)
        .Add(0x0002, 0x0003, "UI", Uid("1.2.3.4"))
        .Add(0x0002, 0x0010, "UI", Uid(frame ? syntax : "1.2.840.10008.1.2.1"))
        .Add(0x0008, 0x0016, "UI", sop_class)
        .Add(0x0008, 0x0018, "UI", Uid("1.2.3.4"))
        .AddU16(0x0028, 0x0002, static_cast<std::uint16_t>(l.samples_per_pixel))
        .Add(0x0028, 0x0004, "CS", l.samples_per_pixel == 3 ? "RGB " : "MONOCHROME2 ");
    if (l.samples_per_pixel == 3) w.AddU16(0x0028, 0x0006, 0);
    if (frames > 1) {
        const std::string count = std::to_string(frames);
        w.Add(0x0028, 0x0008, "IS", count.size() % 2 ? count + " " : count);
    }
    w.AddU16(0x0028, 0x0010, static_cast<std::uint16_t>(l.rows))
        .AddU16(0x0028, 0x0011, static_cast<std::uint16_t>(l.columns))
        .AddU16(0x0028, 0x0100, static_cast<std::uint16_t>(l.bits_allocated))
        .AddU16(0x0028, 0x0101, static_cast<std::uint16_t>(image.bits_stored))
        .AddU16(0x0028, 0x0102, static_cast<std::uint16_t>(image.bits_stored - 1))
        .AddU16(0x0028, 0x0103, 0);
    if (frame) {
        std::vector<std::uint8_t> fragment = *frame;
        if (fragment.size() % 2) fragment.push_back(0);
        w.Header(0x7FE0, 0x0010, "OB", vesk::DicomWriter::kUndefined).Item({}).Item(fragment).EndSequence();
    } else {
        w.Add(0x7FE0, 0x0010, l.bits_allocated == 16 ? "OW" : "OB", image.samples);
    }
    w.WriteFile(path);
}

// Ramps with noise and, to reach the large differences, a random sample in
// eleven and every seventh line alternating between 0 and half the range.
inline Image Generate(const vesk::CFrameLayout& layout, int precision)
{
    Image image{{layout, precision, std::vector<std::uint8_t>(layout.SampleBytes())}};
    const unsigned mask = (1u << precision) - 1;
    std::uint32_t noise = 12345;
    std::size_t i = 0;
    for (int y = 0; y < layout.rows; ++y) {
        for (int x = 0; x < layout.columns; ++x) {
            for (int c = 0; c < layout.samples_per_pixel; ++c, ++i) {
                noise = noise * 1664525u + 1013904223u;
                unsigned v = static_cast<unsigned>(x * 5 + y * 3 + c * 40) + (noise >> 29);
                if ((x + y) % 11 == 0) v = noise >> 8;
                if (y % 7 == 3) v = x % 2 ? 1u << (precision - 1) : 0;
                v &= mask;
                if (layout.bits_allocated == 8) {
                    image.samples[i] = static_cast<std::uint8_t>(v);
                } else {
                    image.samples[2 * i] = static_cast<std::uint8_t>(v);
                    image.samples[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
                }
            }
        }
    }
    return image;
}

}  // namespace vesk::test
