// The time of decoding one JPEG XL frame through the decoder of the JPEG XL
// transfer syntaxes, the best and the median of REPS runs, and the peak
// resident size of the process:
//   jpegxl_bench COLUMNS ROWS SAMPLES BITS_ALLOCATED FILE [REPS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "vesk/image/jpegxl_decoder.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: jpegxl_bench COLUMNS ROWS SAMPLES BITS_ALLOCATED FILE [REPS]\n");
        return 2;
    }
    const vesk::CFrameLayout layout{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    std::ifstream in(argv[5], std::ios::binary);
    const std::vector<std::uint8_t> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int reps = argc > 6 ? std::max(1, std::atoi(argv[6])) : 20;
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    const vesk::CJpegXlDecoder decoder;
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const CResult result = decoder.Decode(frame.data(), frame.size(), layout, samples.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (result.IsError()) {
            std::fprintf(stderr, "%s: not decoded\n", argv[5]);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f ms best, %.2f ms median, peak %ld MB\n", ms.front(), ms[ms.size() / 2], usage.ru_maxrss / 1024);
    return 0;
}
