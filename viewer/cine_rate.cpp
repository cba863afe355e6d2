#include "viewer/cine_rate.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "vesk/dicom/element.h"
#include "vesk/dicom/element_text.h"

namespace vesk {
namespace {

constexpr double kDefaultMs = 100;
constexpr double kLongestMs = 60000;

std::optional<double> FirstPositive(const CElement* root, std::uint16_t group, std::uint16_t element)
{
    const CElement* e = root ? root->SearchElement(group, element) : nullptr;
    const std::vector<double> values = e ? NumberValues(*e) : std::vector<double>();
    if (values.empty() || !std::isfinite(values.front()) || values.front() <= 0) return std::nullopt;
    return values.front();
}

}  // namespace

unsigned CineIntervalMs(const CElement* root)
{
    double ms = kDefaultMs;
    if (const auto rate = FirstPositive(root, 0x0018, 0x0040)) {
        ms = 1000 / *rate;
    } else if (const auto frame_time = FirstPositive(root, 0x0018, 0x1063)) {
        ms = *frame_time;
    }
    return static_cast<unsigned>(std::lround(std::clamp(ms, 1.0, kLongestMs)));
}

}  // namespace vesk
