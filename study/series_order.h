// The images of a scan grouped into series, and each series in slice order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vesk/study/image_keys.h"

namespace vesk {

// One picture of a series: a frame of one of the scan's images.
struct SeriesImage {
    std::size_t image;  // index into the scan's images
    std::int64_t frame;
};

struct Series {
    std::string study_uid;
    std::string series_uid;
    std::optional<std::int64_t> number;
    std::string description;
    std::string modality;
    std::vector<SeriesImage> images;
};

// Groups `images` by study and series: studies by UID, their series by
// Series Number (series without one last), then by their first image's
// acquisition time, then by UID. Within a series the images go by their
// position along the slice normal when every image has one, else by
// Instance Number when every image has one, else by Slice Location when
// every image has one, else by file name in natural order (IM2 before
// IM10); ties by Instance Number, then file name. A multi-frame image's
// frames stay together, in their order.
std::vector<Series> OrderSeries(const std::vector<ImageKeys>& images);

// Whether `a` comes before `b` with runs of digits compared as numbers.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace vesk
