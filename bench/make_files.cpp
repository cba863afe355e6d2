// Writes the benchmark inputs into a folder, all of them or those named:
//   make_files FOLDER [NAME...]
// ct_explicit.dcm, ct_implicit.dcm (4096 x 4096 16-bit), multiframe.dcm
// (about 300 MB of 512 x 512 16-bit frames), multiframe_1g.dcm (the same,
// about 1 GB), rgb.dcm (2048 x 2048 8-bit RGB), many_elements.dcm (about
// 200,000 small elements in nested sequences, defined and undefined lengths
// mixed) and many_implicit.dcm (the same in implicit VR, its sequences ones
// the dictionary knows, so that they are parsed, not kept as UN values),
// cine16.dcm and cine8.dcm (96 frames of 512 x 512, 12 bits in 16 or 8
// bits, a moving disc with noise that compresses as a scan would, for the
// codec benchmarks).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "tools/dicom_writer.h"

namespace {

using vesk::DicomWriter;

DicomWriter::Bytes Ramp(std::size_t n)
{
    DicomWriter::Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    return bytes;
}

DicomWriter File(bool explicit_vr)
{
    DicomWriter w(explicit_vr);
    const char* syntax = explicit_vr ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2";
    // Secondary Capture, so that the peers' converters take the files.
    const std::string sop_class = std::string("1.2.840.10008.5.1.4.1.1.7") + '\0';
    const std::string sop_instance = "1.2.826.0.1.3680043.2.1143.1";
    w.Preamble().Add(0x0002, 0x0002, "UI", sop_class).Add(0x0002, 0x0003, "UI", sop_instance);
    w.Add(0x0002, 0x0010, "UI", std::string(syntax) + '\0');
    w.Add(0x0008, 0x0016, "UI", sop_class).Add(0x0008, 0x0018, "UI", sop_instance);
    w.Add(0x0008, 0x0060, "CS", "CT").Add(0x0010, 0x0010, "PN", "BENCH^MARK");
    return w;
}

// Frames of a bright disc that moves across a darker field, with a little
// noise, so that codecs meet edges, flat areas and grain.
DicomWriter::Bytes Phantom(int columns, int rows, int bits, int frames)
{
    DicomWriter::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(columns) * rows * (bits / 8) * frames);
    std::uint32_t noise = 1;
    const int top = bits == 16 ? 4095 : 255;
    for (int f = 0; f < frames; ++f) {
        const int cx = columns / 3 + f * columns / (3 * frames), cy = rows / 2, r = rows / 4;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                noise = noise * 1103515245u + 12345u;
                const int inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
                const int base = inside ? top * 3 / 4 : top / 8 + (x + y) * top / (8 * (columns + rows));
                const int v = std::clamp(base + static_cast<int>(noise >> 28) - 8, 0, top);
                bytes.push_back(static_cast<std::uint8_t>(v));
                if (bits == 16) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
    }
    return bytes;
}

void Image(DicomWriter& w, int columns, int rows, int bits, int samples, int frames,
           const DicomWriter::Bytes* pixels = nullptr)
{
    w.AddU16(0x0028, 0x0002, static_cast<std::uint16_t>(samples))
        .Add(0x0028, 0x0004, "CS", samples == 3 ? "RGB " : "MONOCHROME2 ")
        .Add(0x0028, 0x0008, "IS", std::to_string(frames) + (std::to_string(frames).size() % 2 ? " " : ""))
        .AddU16(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
        .AddU16(0x0028, 0x0011, static_cast<std::uint16_t>(columns))
        .AddU16(0x0028, 0x0100, static_cast<std::uint16_t>(bits))
        .AddU16(0x0028, 0x0101, static_cast<std::uint16_t>(bits == 16 ? 12 : 8))
        .AddU16(0x0028, 0x0102, static_cast<std::uint16_t>(bits == 16 ? 11 : 7))
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x0028, 0x1050, "DS", "40")
        .Add(0x0028, 0x1051, "DS", "400 ")
        .Add(0x7FE0, 0x0010, bits == 16 ? "OW" : "OB",
             pixels ? *pixels : Ramp(static_cast<std::size_t>(columns) * rows * samples * (bits / 8) * frames));
}

// About 200,000 elements: 1,000 items in a sequence of undefined length at
// the top, each holding a sequence of defined length with items of defined
// and undefined length, each of those with small elements.
DicomWriter ManyElements(bool explicit_vr)
{
    DicomWriter w = File(explicit_vr);
    w.BeginSequence(0x0032, 0x1064);  // Requested Procedure Code Sequence
    for (int i = 0; i < 1000; ++i) {
        w.BeginItem().Add(0x0008, 0x0100, "SH", "CODE" + std::to_string(i % 10) + " ");
        w.OpenSequence(0x0008, 0x1032);  // Procedure Code Sequence
        for (int j = 0; j < 4; ++j) {
            if (j % 2)
                w.OpenItem();
            else
                w.BeginItem();
            for (int k = 0; k < 48; ++k)
                w.AddU16(0x0041, static_cast<std::uint16_t>(0x1000 + k), static_cast<std::uint16_t>(k));
            if (j % 2)
                w.Close();
            else
                w.EndItem();
        }
        w.Close().EndItem();
    }
    w.EndSequence();
    return w;
}

DicomWriter ImageFile(bool explicit_vr, int columns, int rows, int bits, int samples, int frames)
{
    DicomWriter w = File(explicit_vr);
    Image(w, columns, rows, bits, samples, frames);
    return w;
}

DicomWriter Cine(int bits)
{
    DicomWriter w = File(true);
    const DicomWriter::Bytes pixels = Phantom(512, 512, bits, 96);
    Image(w, 512, 512, bits, 1, 96, &pixels);
    return w;
}

struct Input {
    const char* name;
    std::function<DicomWriter()> make;
};

const Input kInputs[] = {
    {"ct_explicit.dcm", [] { return ImageFile(true, 4096, 4096, 16, 1, 1); }},
    {"ct_implicit.dcm", [] { return ImageFile(false, 4096, 4096, 16, 1, 1); }},
    {"multiframe.dcm", [] { return ImageFile(true, 512, 512, 16, 1, 600); }},
    {"multiframe_1g.dcm", [] { return ImageFile(true, 512, 512, 16, 1, 2000); }},
    {"rgb.dcm", [] { return ImageFile(true, 2048, 2048, 8, 3, 1); }},
    {"many_elements.dcm", [] { return ManyElements(true); }},
    {"many_implicit.dcm", [] { return ManyElements(false); }},
    {"cine16.dcm", [] { return Cine(16); }},
    {"cine8.dcm", [] { return Cine(8); }},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_files FOLDER [NAME...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    try {
        for (const Input& input : kInputs) {
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), input.name) == wanted.end()) continue;
            input.make().WriteFile(folder + "/" + input.name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
