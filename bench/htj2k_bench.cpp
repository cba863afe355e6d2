// The time of decoding one HTJ2K frame through the decoder of the HTJ2K
// transfer syntaxes, beside OpenJPEG's decoding of it in this process
// without the child process that stands between them, the best and the
// median of REPS runs each. The process first writes RESIDENT_MB of memory
// and starts 8 threads that wait, as a viewer with a cache of decoded frames
// has: forking copies its page tables, whose cost grows with its size.
//   htj2k_bench COLUMNS ROWS SAMPLES BITS_ALLOCATED FILE [RESIDENT_MB [REPS]]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "vesk/image/htj2k_decoder.h"
#include "vesk/image/jpeg2000_header.h"
#include "vesk/image/openjpeg_decode.h"

namespace {

// The best and the median of `reps` runs of `decode`, in milliseconds; a
// negative best when a run fails.
std::pair<double, double> Time(int reps, const std::function<bool()>& decode)
{
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!decode()) return {-1, -1};
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: htj2k_bench COLUMNS ROWS SAMPLES BITS_ALLOCATED FILE [RESIDENT_MB [REPS]]\n");
        return 2;
    }
    const vesk::CFrameLayout layout{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    std::ifstream in(argv[5], std::ios::binary);
    const std::vector<std::uint8_t> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t resident = argc > 6 ? std::strtoul(argv[6], nullptr, 10) << 20 : 0;
    const int reps = argc > 7 ? std::max(1, std::atoi(argv[7])) : 20;

    std::vector<std::uint8_t> held(resident);
    std::memset(held.data(), 1, held.size());
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::vector<std::thread> idle;
    for (int i = 0; i < 8; ++i)
        idle.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return done; });
        });

    std::vector<std::uint8_t> samples(layout.SampleBytes());
    const vesk::CHtj2kDecoder decoder;
    const auto isolated =
        Time(reps, [&] { return decoder.Decode(frame.data(), frame.size(), layout, samples.data()).IsSuccess(); });
    const vesk::CJpeg2000Frame checked = vesk::CheckJpeg2000Frame(frame.data(), frame.size(), layout, true);
    const auto direct = Time(reps, [&] {
        return checked.format != vesk::Jpeg2000Format::kRefused &&
               vesk::DecodeWithOpenJpeg(frame.data(), frame.size(), layout, checked, samples.data());
    });
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    wake.notify_all();
    for (std::thread& t : idle) t.join();
    if (isolated.first < 0 || direct.first < 0) {
        std::fprintf(stderr, "%s: not decoded\n", argv[5]);
        return 1;
    }
    std::printf("%.2f ms best, %.2f ms median (OpenJPEG in this process: %.2f, %.2f)\n", isolated.first,
                isolated.second, direct.first, direct.second);
    return 0;
}
