// Writes the bundled sample: a 256x256 16-bit signed CT-like phantom in
// explicit VR little endian, with a window centre and width and one sequence.
// The output is the same on every run, so the committed sample can be
// checked against it.
#include <cmath>
#include <cstdio>
#include <exception>

#include "tools/dicom_writer.h"

namespace {

constexpr int kSize = 256;

// Hounsfield-like value of the phantom at pixel (x, y): air, a body
// ellipse of soft tissue, two lungs, a bone ring and a small dense insert.
int Phantom(int x, int y)
{
    auto inside = [&](double cx, double cy, double rx, double ry) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    if (!inside(128, 128, 110, 90)) return -1000;
    if (inside(128, 128, 104, 84) && !inside(128, 128, 96, 76)) return 700;  // ribs
    if (inside(88, 120, 28, 44) || inside(168, 120, 28, 44)) return -800;    // lungs
    if (inside(128, 170, 10, 10)) return 1200;                               // spine
    if (inside(128, 110, 18, 14)) return 60;                                 // heart
    return 40 + ((x / 16 + y / 16) % 2) * 4;                                 // soft tissue, faint checker
}

vesk::DicomWriter::Bytes Pixels()
{
    vesk::DicomWriter::Bytes bytes;
    bytes.reserve(kSize * kSize * 2);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(Phantom(x, y)));
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return bytes;
}

vesk::DicomWriter Sample()
{
    const std::string sop_class = std::string("1.2.840.10008.5.1.4.1.1.2") + '\0';
    const std::string sop_instance = "1.2.826.0.1.3680043.2.1143.1.1";
    vesk::DicomWriter meta;
    meta.Add(0x0002, 0x0001, "OB", vesk::DicomWriter::Bytes{0, 1})
        .Add(0x0002, 0x0002, "UI", sop_class)
        .Add(0x0002, 0x0003, "UI", sop_instance)
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.2.1143");
    const auto meta_length = static_cast<std::uint32_t>(meta.bytes().size());

    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0000, "UL",
             vesk::DicomWriter::Bytes{static_cast<std::uint8_t>(meta_length),
                                      static_cast<std::uint8_t>(meta_length >> 8), 0, 0})
        .Raw(meta.bytes())
        .Add(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL")
        .Add(0x0008, 0x0016, "UI", sop_class)
        .Add(0x0008, 0x0018, "UI", sop_instance)
        .Add(0x0008, 0x0060, "CS", "CT")
        .Add(0x0008, 0x0070, "LO", "VESK PHANTOM")
        .OpenSequence(0x0008, 0x1140)  // Referenced Image Sequence, one item
        .OpenItem()
        .Add(0x0008, 0x1150, "UI", sop_class)
        .Add(0x0008, 0x1155, "UI", "1.2.826.0.1.3680043.2.1143.1.0")
        .Close()
        .Close()
        .Add(0x0010, 0x0010, "PN", "PHANTOM^CT")
        .Add(0x0010, 0x0020, "LO", "VESK0001")
        .Add(0x0018, 0x0050, "DS", "1.0 ")
        .Add(0x0020, 0x0013, "IS", "1 ")
        .AddU16(0x0028, 0x0002, 1)
        .Add(0x0028, 0x0004, "CS", "MONOCHROME2 ")
        .AddU16(0x0028, 0x0010, kSize)
        .AddU16(0x0028, 0x0011, kSize)
        .AddU16(0x0028, 0x0100, 16)
        .AddU16(0x0028, 0x0101, 16)
        .AddU16(0x0028, 0x0102, 15)
        .AddU16(0x0028, 0x0103, 1)
        .Add(0x0028, 0x1050, "DS", "40")
        .Add(0x0028, 0x1051, "DS", "400 ")
        .Add(0x0028, 0x1052, "DS", "0 ")
        .Add(0x0028, 0x1053, "DS", "1 ")
        .Add(0x7FE0, 0x0010, "OW", Pixels());
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_phantom OUTPUT.dcm\n");
        return 2;
    }
    try {
        Sample().WriteFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_phantom: %s\n", e.what());
        return 1;
    }
    return 0;
}
