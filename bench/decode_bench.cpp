// Decoding time of compressed frames: every frame of each file is read and
// decoded through the pixel source, round after round for at least half a
// second, and the time per frame is printed with the file's transfer syntax:
//   decode_bench FILE...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vesk/dicom/dicom_file.h"
#include "vesk/image/pixel_source.h"

namespace {

bool Bench(const char* path)
{
    CDicomFile file;
    vesk::CPixelSource pixels;
    if (file.Load(path).IsError() || pixels.Open(file.GetRoot()).IsError() || !pixels.IsCompressed()) return false;
    const vesk::ImageDescription& d = pixels.GetDescription();
    std::vector<std::uint8_t> samples(pixels.GetDisplayLayout().frame.SampleBytes());
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long decoded = 0;
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
        for (int i = 0; i < pixels.GetFrameCount(); ++i, ++decoded) {
            if (pixels.ReadFrame(i, samples.data(), samples.size()).IsError()) return false;
        }
    }
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    std::printf("%-26s %-24s %dx%d x%d, %2d bits: %7.2f ms a frame\n",
                std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path, std::string(d.syntax->uid).c_str(),
                d.columns, d.rows, d.samples_per_pixel, d.bits_allocated, took.count() / static_cast<double>(decoded));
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
