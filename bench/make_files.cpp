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
// codec benchmarks), cine16rgb.dcm (the same in 12-bit RGB), sr_explicit.dcm and sr_implicit.dcm (a structured
// report of about 205,000 elements in about 4 MB), multiframe_be.dcm
// (multiframe.dcm in explicit VR big endian) and multiframe_dfl.dcm
// (multiframe.dcm deflated: its ramp of samples repeats every 2 KB, so the
// file is only 1.7 MB, which inflates to 315 MB), multiframe_2g.dcm (2,049
// frames of 1024 x 1024 8-bit, 2.1 GB, sparse) and value_4g.dcm (a value of
// 0xFFFFFFF0 bytes, sparse, then an element); ct_series is a folder of
// 1,000 CT slice files of 512 x 512 16-bit (about 0.5 MB each).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/deflate_stream.h"
#include "tools/dicom_writer.h"

namespace {

using vesk::DicomWriter;

DicomWriter::Bytes Ramp(std::size_t n)
{
    DicomWriter::Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    return bytes;
}

// `text` padded to an even length with `pad`: a blank, or a NUL for UIDs.
std::string Even(std::string text, char pad = ' ')
{
    if (text.size() % 2) text += pad;
    return text;
}

DicomWriter::Bytes Swapped16(DicomWriter::Bytes bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Secondary Capture, so that the peers' converters take the files.
const std::string kSopClass = std::string("1.2.840.10008.5.1.4.1.1.7") + '\0';
const std::string kSopInstance = "1.2.826.0.1.3680043.2.1143.1";

struct Syntax {
    const char* uid;
    bool explicit_vr;
    bool big_endian;
};
const Syntax kExplicit{"1.2.840.10008.1.2.1", true, false};
const Syntax kImplicit{"1.2.840.10008.1.2", false, false};
const Syntax kBigEndian{"1.2.840.10008.1.2.2", true, true};
const char kDeflated[] = "1.2.840.10008.1.2.1.99";

// The preamble and the file meta group, led by its group length when
// `group_length`: the inputs that came first have none, and keep it so.
DicomWriter Meta(const char* syntax, bool group_length)
{
    DicomWriter meta;
    meta.Add(0x0002, 0x0002, "UI", kSopClass).Add(0x0002, 0x0003, "UI", kSopInstance);
    meta.Add(0x0002, 0x0010, "UI", Even(syntax, '\0'));
    DicomWriter w;
    w.Preamble();
    const auto length = static_cast<std::uint32_t>(meta.bytes().size());
    if (group_length) w.Add(0x0002, 0x0000, "UL", DicomWriter().U32(length).bytes());
    w.Raw(meta.bytes());
    return w;
}

// The elements every data set begins with.
void Identity(DicomWriter& w)
{
    w.Add(0x0008, 0x0016, "UI", kSopClass).Add(0x0008, 0x0018, "UI", kSopInstance);
    w.Add(0x0008, 0x0060, "CS", "CT").Add(0x0010, 0x0010, "PN", "BENCH^MARK");
}

DicomWriter File(const Syntax& syntax, bool group_length = false)
{
    DicomWriter w = Meta(syntax.uid, group_length);
    w.SetExplicit(syntax.explicit_vr).SetBigEndian(syntax.big_endian);
    Identity(w);
    return w;
}

// Frames of a bright disc that moves across a darker field, with a little
// noise, so that codecs meet edges, flat areas and grain; of RGB, the
// second sample the first's negative, the third its half.
DicomWriter::Bytes Phantom(int columns, int rows, int bits, int frames, int samples = 1)
{
    DicomWriter::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(columns) * rows * (bits / 8) * frames * samples);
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
                for (int s = 0; s < samples; ++s) {
                    const int sample = s == 0 ? v : s == 1 ? top - v : v / 2;
                    bytes.push_back(static_cast<std::uint8_t>(sample));
                    if (bits == 16) bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
                }
            }
        }
    }
    return bytes;
}

// The image's elements but its pixel data.
void ImageAttributes(DicomWriter& w, int columns, int rows, int bits, int samples, int frames)
{
    w.AddU16(0x0028, 0x0002, static_cast<std::uint16_t>(samples))
        .Add(0x0028, 0x0004, "CS", samples == 3 ? "RGB " : "MONOCHROME2 ");
    if (samples == 3) w.AddU16(0x0028, 0x0006, 0);  // by pixel, which dcmtk wants said
    w.Add(0x0028, 0x0008, "IS", Even(std::to_string(frames)))
        .AddU16(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
        .AddU16(0x0028, 0x0011, static_cast<std::uint16_t>(columns))
        .AddU16(0x0028, 0x0100, static_cast<std::uint16_t>(bits))
        .AddU16(0x0028, 0x0101, static_cast<std::uint16_t>(bits == 16 ? 12 : 8))
        .AddU16(0x0028, 0x0102, static_cast<std::uint16_t>(bits == 16 ? 11 : 7))
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x0028, 0x1050, "DS", "40")
        .Add(0x0028, 0x1051, "DS", "400 ");
}

void Image(DicomWriter& w, int columns, int rows, int bits, int samples, int frames,
           const DicomWriter::Bytes* pixels = nullptr)
{
    ImageAttributes(w, columns, rows, bits, samples, frames);
    w.Add(0x7FE0, 0x0010, bits == 16 ? "OW" : "OB",
          pixels ? *pixels : Ramp(static_cast<std::size_t>(columns) * rows * samples * (bits / 8) * frames));
}

// About 200,000 elements: 1,000 items in a sequence of undefined length at
// the top, each holding a sequence of defined length with items of defined
// and undefined length, each of those with small elements.
DicomWriter ManyElements(const Syntax& syntax)
{
    DicomWriter w = File(syntax);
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

DicomWriter ImageFile(const Syntax& syntax, int columns, int rows, int bits, int samples, int frames)
{
    DicomWriter w = File(syntax);
    Image(w, columns, rows, bits, samples, frames);
    return w;
}

// The frames of multiframe.dcm.
constexpr int kFrameSide = 512, kFrames = 600;

// multiframe.dcm in big endian: its samples swapped here, as the writer
// takes byte values as they are.
DicomWriter BigEndianFrames()
{
    DicomWriter w = File(kBigEndian, true);
    const DicomWriter::Bytes pixels = Swapped16(Ramp(std::size_t{2} * kFrameSide * kFrameSide * kFrames));
    Image(w, kFrameSide, kFrameSide, 16, 1, kFrames, &pixels);
    return w;
}

// multiframe.dcm's data set, deflated after the meta group.
DicomWriter DeflatedFrames()
{
    DicomWriter data_set;
    Identity(data_set);
    Image(data_set, kFrameSide, kFrameSide, 16, 1, kFrames);
    const DicomWriter::Bytes& bytes = data_set.bytes();
    return Meta(kDeflated, true).Raw(vesk::DeflateRaw(bytes.data(), bytes.size()));
}

// A structured report: a document of kFanout content items, each with its
// relationship, value type, concept name and a text or a measurement, and
// above the deepest of kLevels levels kFanout items of its own; about
// 205,000 elements. Content items of odd index have a defined length, and
// so do the Content Sequences of the items at odd levels and, inside content
// items of undefined length, the code and measurement sequences and their
// items. In implicit VR every sequence has an undefined length: the
// library's dictionary lacks these tags, and a reader that does not know a
// tag finds items only in a sequence of undefined length.
class Report {
public:
    Report(DicomWriter& w, bool explicit_vr) : w_(w), explicit_vr_(explicit_vr) {}

    void Document()
    {
        w_.Add(0x0040, 0xA040, "CS", "CONTAINER");
        Code(0xA043, false, kConcepts[0]);
        w_.Add(0x0040, 0xA050, "CS", "SEPARATE");
        Content(0);
    }

private:
    static constexpr int kFanout = 12, kLevels = 4;
    struct Concept {
        const char* value;
        const char* scheme;
        const char* meaning;
    };
    static constexpr Concept kConcepts[] = {{"126000", "DCM", "Imaging Measurement Report"},
                                            {"121071", "DCM", "Finding"},
                                            {"121206", "DCM", "Distance"},
                                            {"G-D705", "SRT", "Volume"}};
    static constexpr Concept kUnit{"mm", "UCUM", "millimeter"};

    // The sequence (0040,`element`), or with `element` 0 an item, holding
    // what `body` writes.
    void Nest(std::uint16_t element, bool defined, const std::function<void()>& body)
    {
        defined = defined && (element == 0 || explicit_vr_);
        if (element == 0 && defined)
            w_.OpenItem();
        else if (element == 0)
            w_.BeginItem();
        else if (defined)
            w_.OpenSequence(0x0040, element);
        else
            w_.BeginSequence(0x0040, element);
        body();
        if (defined)
            w_.Close();
        else if (element == 0)
            w_.EndItem();
        else
            w_.EndSequence();
    }

    // A code sequence of one item.
    void Code(std::uint16_t element, bool defined, const Concept& code)
    {
        Nest(element, defined, [&] {
            Nest(0, defined, [&] {
                w_.Add(0x0008, 0x0100, "SH", Even(code.value))
                    .Add(0x0008, 0x0102, "SH", Even(code.scheme))
                    .Add(0x0008, 0x0104, "LO", Even(code.meaning));
            });
        });
    }

    // The Content Sequence of an item at `level`, the document being 0.
    void Content(int level)
    {
        Nest(0xA730, level % 2, [&] {
            for (int i = 0; i < kFanout; ++i) {
                const int n = number_++;
                const bool defined = i % 2;
                // Two items in five are measurements.
                const bool numeric = n % 5 < 2;
                Nest(0, defined, [&] {
                    w_.Add(0x0040, 0xA010, "CS", "CONTAINS").Add(0x0040, 0xA040, "CS", numeric ? "NUM " : "TEXT");
                    Code(0xA043, !defined, kConcepts[n % 4]);
                    if (numeric) {
                        Nest(0xA300, !defined, [&] {
                            Nest(0, !defined, [&] {
                                Code(0x08EA, !defined, kUnit);
                                w_.Add(0x0040, 0xA30A, "DS", Even(std::to_string(n % 1000) + ".5"));
                            });
                        });
                    } else {
                        w_.Add(0x0040, 0xA160, "UT", Even("Observation " + std::to_string(n) + ", unchanged."));
                    }
                    if (level + 1 < kLevels) Content(level + 1);
                });
            }
        });
    }

    DicomWriter& w_;
    bool explicit_vr_;
    int number_ = 0;
};

DicomWriter StructuredReport(const Syntax& syntax)
{
    DicomWriter w = File(syntax, true);
    Report(w, syntax.explicit_vr).Document();
    return w;
}

DicomWriter Cine(int bits, int samples = 1)
{
    DicomWriter w = File(kExplicit);
    const DicomWriter::Bytes pixels = Phantom(512, 512, bits, 96, samples);
    Image(w, 512, 512, bits, samples, 96, &pixels);
    return w;
}

// Writes `head`, then `tail` at byte `at`: the bytes between are a hole.
void WriteSparse(const std::string& path, const DicomWriter& head, std::uint64_t at, const DicomWriter::Bytes& tail)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool written = std::fwrite(head.bytes().data(), 1, head.bytes().size(), f) == head.bytes().size() &&
                         ::fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 &&
                         std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

// 2,049 frames of 1024 x 1024 8-bit, 2.1 GB, sparse but for the last frame.
void TwoGigabyteFrames(const std::string& path)
{
    constexpr std::uint64_t kSide = 1024, kCount = 2049;
    DicomWriter w = File(kExplicit);
    ImageAttributes(w, kSide, kSide, 8, 1, kCount);
    w.Header(0x7FE0, 0x0010, "OB", static_cast<std::uint32_t>(kSide * kSide * kCount));
    WriteSparse(path, w, w.bytes().size() + kSide * kSide * (kCount - 1), Ramp(kSide * kSide));
}

// A value of 0xFFFFFFF0 bytes, 4 GiB of hole, and an element after it.
void FourGigabyteValue(const std::string& path)
{
    DicomWriter w = File(kExplicit);
    w.Header(0x0009, 0x1010, "OB", 0xFFFFFFF0);
    DicomWriter tail;
    tail.Add(0x0010, 0x0020, "LO", "ID");
    WriteSparse(path, w, w.bytes().size() + std::uint64_t{0xFFFFFFF0}, tail.bytes());
}

struct Input {
    const char* name;
    std::function<void(const std::string& path)> write;
};

// A folder of 1,000 CT slices of 512 x 512 16-bit, one series, named IM1 to
// IM1000 in an order that is not the slices': the file name's number runs
// backwards along the positions in steps of 7 (mod 1000).
void CtSeries(const std::string& folder)
{
    constexpr int kSlices = 1000;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + folder);
    for (int slice = 0; slice < kSlices; ++slice) {
        DicomWriter w = File(kExplicit);
        char position[64];
        std::snprintf(position, sizeof position, "-125\\-125\\%.2f", slice * 1.25);
        w.Add(0x0020, 0x000D, "UI", Even("1.2.826.0.1.3680043.2.1143.7"))
            .Add(0x0020, 0x000E, "UI", Even("1.2.826.0.1.3680043.2.1143.7.1"))
            .Add(0x0020, 0x0011, "IS", "1 ")
            .Add(0x0020, 0x0013, "IS", Even(std::to_string(slice + 1)))
            .Add(0x0020, 0x0032, "DS", Even(position))
            .Add(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0 ");
        Image(w, 512, 512, 16, 1, 1);
        const int name = (kSlices - 1 - slice * 7 % kSlices + kSlices) % kSlices + 1;
        w.WriteFile(folder + "/IM" + std::to_string(name));
    }
}

// An input held whole in memory, then written.
std::function<void(const std::string&)> Whole(std::function<DicomWriter()> make)
{
    return [make](const std::string& path) { make().WriteFile(path); };
}

const Input kInputs[] = {
    {"ct_explicit.dcm", Whole([] { return ImageFile(kExplicit, 4096, 4096, 16, 1, 1); })},
    {"ct_implicit.dcm", Whole([] { return ImageFile(kImplicit, 4096, 4096, 16, 1, 1); })},
    {"multiframe.dcm", Whole([] { return ImageFile(kExplicit, kFrameSide, kFrameSide, 16, 1, kFrames); })},
    {"multiframe_1g.dcm", Whole([] { return ImageFile(kExplicit, kFrameSide, kFrameSide, 16, 1, 2000); })},
    {"rgb.dcm", Whole([] { return ImageFile(kExplicit, 2048, 2048, 8, 3, 1); })},
    {"many_elements.dcm", Whole([] { return ManyElements(kExplicit); })},
    {"many_implicit.dcm", Whole([] { return ManyElements(kImplicit); })},
    {"cine16.dcm", Whole([] { return Cine(16); })},
    {"cine8.dcm", Whole([] { return Cine(8); })},
    {"cine16rgb.dcm", Whole([] { return Cine(16, 3); })},
    {"sr_explicit.dcm", Whole([] { return StructuredReport(kExplicit); })},
    {"sr_implicit.dcm", Whole([] { return StructuredReport(kImplicit); })},
    {"multiframe_be.dcm", Whole(BigEndianFrames)},
    {"multiframe_dfl.dcm", Whole(DeflatedFrames)},
    {"multiframe_2g.dcm", TwoGigabyteFrames},
    {"value_4g.dcm", FourGigabyteValue},
    {"ct_series", CtSeries},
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
            input.write(folder + "/" + input.name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
