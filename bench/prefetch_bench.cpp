// The prefetcher keeping ahead of paging: a series of slice files of
// 512 x 512 16-bit samples, written to a scratch folder, paged through
// with Page Down at a steady rate, the frames around the shown one wanted
// at each page as the viewer wants them. Prints how often the shown frame
// was already in the cache, how long the pages that missed waited for it,
// and the time from a frame's first Want to its arrival in the cache; then
// how fast the worker reads a whole series wanted at once.
//   prefetch_bench [--cold] [FILES [PAGES_PER_SECOND]]    (1000 files, 20 a second)
// With --cold each file is dropped from the page cache once written, so that
// it is read from the disk.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/dicom_writer.h"
#include "viewer/frame_cache.h"
#include "viewer/prefetch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 512;

std::string Even(std::string text)
{
    if (text.size() % 2) text += ' ';
    return text;
}

// Drops the file's pages from the page cache; written pages go only once
// they are on the disk.
void Drop(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void WriteSlice(const std::string& path, int index)
{
    std::vector<std::uint8_t> samples(std::size_t{kSide} * kSide * 2);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        const auto v = static_cast<std::uint16_t>((i + static_cast<std::size_t>(index) * 7) % 4096);
        samples[2 * i] = static_cast<std::uint8_t>(v);
        samples[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0008, 0x0060, "CS", "CT")
        .Add(0x0020, 0x0013, "IS", Even(std::to_string(index + 1)))
        .AddU16(0x0028, 0x0002, 1)
        .Add(0x0028, 0x0004, "CS", "MONOCHROME2 ")
        .AddU16(0x0028, 0x0010, kSide)
        .AddU16(0x0028, 0x0011, kSide)
        .AddU16(0x0028, 0x0100, 16)
        .AddU16(0x0028, 0x0101, 12)
        .AddU16(0x0028, 0x0102, 11)
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x7FE0, 0x0010, "OW", samples);
    w.WriteFile(path);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The `fraction` quantile of `values`, sorted in place.
double Quantile(std::vector<double>& values, double fraction)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

void PrintSpread(const char* what, std::vector<double> values)
{
    std::printf("%-34s %5zu  median %7.2f  p90 %7.2f  p99 %7.2f  max %7.2f ms\n", what, values.size(),
                Quantile(values, 0.5), Quantile(values, 0.9), Quantile(values, 0.99), Quantile(values, 1.0));
}

void Page(const std::vector<vesk::FrameKey>& series, int per_second)
{
    vesk::CFrameCache cache;
    std::mutex mutex;
    std::map<vesk::FrameKey, Clock::time_point> wanted, arrived;
    vesk::CPrefetcher prefetcher(cache, [&](const vesk::FrameKey& key) {
        const auto now = Clock::now();
        const std::lock_guard<std::mutex> lock(mutex);
        arrived.emplace(key, now);
    });
    const auto period = std::chrono::nanoseconds(1000000000 / per_second);
    std::vector<double> waits;
    std::size_t hits = 0;
    const auto start = Clock::now();
    for (std::size_t shown = 0; shown < series.size(); ++shown) {
        std::this_thread::sleep_until(start + period * static_cast<long>(shown));
        const auto page = Clock::now();
        const bool hit = cache.Get(series[shown]) != nullptr;
        const std::vector<vesk::FrameKey> around = vesk::FramesAround(series, shown, vesk::Paging::Forward);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (const vesk::FrameKey& key : around) wanted.emplace(key, page);
        }
        prefetcher.Want(around);
        // The first page has nothing read ahead of it.
        if (shown == 0) continue;
        if (hit) {
            ++hits;
        } else if (cache.WaitFor(series[shown], std::chrono::seconds(5))) {
            waits.push_back(Ms(Clock::now() - page));
        }
    }
    prefetcher.WaitIdle(std::chrono::seconds(5));
    const double paged = Ms(Clock::now() - start) / 1000;
    std::vector<double> latencies;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [key, at] : arrived) latencies.push_back(Ms(at - wanted.at(key)));
    }
    std::printf("%zu pages at %d a second (%.1f s): the shown frame was in the cache at %zu of %zu pages\n",
                series.size(), per_second, paged, hits, series.size() - 1);
    PrintSpread("wait of the pages that missed", waits);
    PrintSpread("first Want to the frame in cache", latencies);
    std::printf("cache at the end: %zu frames, %.1f MB\n", cache.GetCount(),
                static_cast<double>(cache.GetBytes()) / (1 << 20));
}

void ReadAll(const std::vector<vesk::FrameKey>& series)
{
    vesk::CFrameCache cache;
    vesk::CPrefetcher prefetcher(cache);
    const auto start = Clock::now();
    prefetcher.Want(series);
    prefetcher.WaitIdle(std::chrono::minutes(10));
    const double took = Ms(Clock::now() - start);
    std::printf("the whole series wanted at once: %.2f ms a frame, %.0f frames a second\n",
                took / static_cast<double>(series.size()), 1000 * static_cast<double>(series.size()) / took);
}

}  // namespace

int main(int argc, char** argv)
{
    bool cold = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0) {
            cold = true;
        } else if (std::atoi(argv[i]) > 0) {
            numbers.push_back(std::atoi(argv[i]));
        } else {
            std::fprintf(stderr, "usage: prefetch_bench [--cold] [FILES [PAGES_PER_SECOND]]\n");
            return 2;
        }
    }
    const int files = numbers.size() > 0 ? numbers[0] : 1000;
    const int per_second = numbers.size() > 1 ? numbers[1] : 20;

    std::string folder = (std::filesystem::temp_directory_path() / "vesk-prefetch-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<vesk::FrameKey> series;
    for (int i = 0; i < files; ++i) {
        const std::string path = folder + "/IM" + std::to_string(i + 1);
        WriteSlice(path, i);
        if (cold) Drop(path);
        series.push_back({path, 0});
    }
    std::printf("%d slice files of %dx%d, 16 bits%s\n", files, kSide, kSide, cold ? ", out of the page cache" : "");
    Page(series, per_second);
    if (cold) {
        for (const vesk::FrameKey& key : series) Drop(key.path);
    }
    ReadAll(series);
    std::filesystem::remove_all(folder);
    return 0;
}
