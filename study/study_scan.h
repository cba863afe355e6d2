// A whole scan in one call: the files that paths name, read for their keys
// and ordered into series.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vesk/study/image_keys.h"
#include "vesk/study/series_order.h"

namespace vesk {

struct StudyScan {
    std::vector<ImageKeys> images;
    std::vector<Series> series;
    std::size_t skipped = 0;  // files that are no DICOM image
    std::size_t missing = 0;  // see ScanList
};

// Called after each file with how many are read of how many; false stops
// the scan, which keeps what it has read.
using ScanProgress = std::function<bool(std::size_t done, std::size_t total)>;
// Called with each image as soon as its file is read, before that file's
// progress: what a viewer shows while the scan goes on.
using ScanFound = std::function<void(const ImageKeys& image)>;

// ListScanFiles, ReadImageKeys of each file, then OrderSeries.
StudyScan ScanStudy(const std::vector<std::string>& paths, const ScanProgress& progress = {},
                    const ScanFound& found = {});

}  // namespace vesk
