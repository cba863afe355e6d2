// The scan of a study: vesk::ScanStudy over the paths given, the median wall
// time of RUNS scans after one to warm the page cache, with what it found.
//   scan_bench RUNS PATH...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vesk/study/study_scan.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: scan_bench RUNS PATH...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::vector<std::string> paths(argv + 2, argv + argc);
    vesk::StudyScan scan = vesk::ScanStudy(paths);
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        scan = vesk::ScanStudy(paths);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::size_t pictures = 0;
    for (const vesk::Series& series : scan.series) pictures += series.images.size();
    std::printf("%.4f s  %zu files read as images, %zu skipped, %zu series, %zu pictures\n",
                seconds[seconds.size() / 2], scan.images.size(), scan.skipped, scan.series.size(), pictures);
    return 0;
}
