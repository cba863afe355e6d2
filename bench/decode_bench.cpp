// Decoding time of compressed frames: every frame of each file is read and
// decoded, round after round for at least half a second, and the time per
// frame is printed with the file's transfer syntax:
//   decode_bench FILE...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dicom/dicom_file.h"
#include "dicom/encapsulated_frames.h"
#include "dicom/tags.h"
#include "image/frame_decoders.h"

namespace {

namespace tags = vesk::tags;

int Word(const CElement* root, vesk::tags::Tag tag)
{
    const CElement* e = root->SearchElement(tag);
    return e ? e->GetUint16().value_or(0) : 0;
}

std::string Text(const CElement* root, vesk::tags::Tag tag)
{
    const CElement* e = root->SearchElement(tag);
    return e ? e->GetText() : std::string();
}

bool Bench(const char* path)
{
    CDicomFile file;
    if (file.Load(path).IsError()) return false;
    const CElement* root = file.GetRoot();
    const vesk::TransferSyntax* syntax = vesk::TransferSyntaxOf(root);
    const CFrameDecoder* decoder = FrameDecoderFor(syntax, Text(root, tags::kPhotometricInterpretation) == "RGB");
    vesk::CEncapsulatedFrames frames;
    if (!decoder || frames.Read(root).IsError()) return false;
    const CFrameLayout layout{Word(root, tags::kColumns), Word(root, tags::kRows), Word(root, tags::kSamplesPerPixel),
                              Word(root, tags::kBitsAllocated)};
    std::vector<std::uint8_t> bytes, samples(layout.SampleBytes());
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long decoded = 0;
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
        for (int i = 0; i < frames.GetFrameCount(); ++i, ++decoded) {
            if (frames.ReadFrame(i, bytes).IsError() ||
                decoder->Decode(bytes.data(), bytes.size(), layout, samples.data()).IsError())
                return false;
        }
    }
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    std::printf("%-26s %-24s %dx%d x%d, %2d bits: %7.2f ms a frame\n",
                std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path, std::string(syntax->uid).c_str(), layout.columns,
                layout.rows, layout.samples_per_pixel, layout.bits_allocated,
                took.count() / static_cast<double>(decoded));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_bench FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (!Bench(argv[i])) {
            std::fprintf(stderr, "decode_bench: %s does not decode\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
