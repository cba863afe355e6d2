#include "vesk/study/series_order.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace vesk {
namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The distance of the image's first pixel along its slice normal, the cross
// product of its row and column directions.
std::optional<double> AlongNormal(const ImageKeys& keys)
{
    if (!keys.position || !keys.orientation) return std::nullopt;
    const auto& o = *keys.orientation;
    const double normal[3] = {o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
    const auto& p = *keys.position;
    return p[0] * normal[0] + p[1] * normal[1] + p[2] * normal[2];
}

// The first key that every image of the series has: one number an image.
std::vector<std::optional<double>> SliceKeys(const std::vector<ImageKeys>& images,
                                             const std::vector<std::size_t>& members)
{
    using Key = std::optional<double> (*)(const ImageKeys&);
    const Key keys[] = {
        AlongNormal,
        [](const ImageKeys& k) {
            return k.instance_number ? std::optional<double>(static_cast<double>(*k.instance_number)) : std::nullopt;
        },
        [](const ImageKeys& k) { return k.slice_location; },
    };
    for (const Key key : keys) {
        std::vector<std::optional<double>> values;
        for (const std::size_t i : members) values.push_back(key(images[i]));
        // A key that is not a number orders nothing: the next one serves.
        if (std::all_of(values.begin(), values.end(), [](const auto& v) { return v && std::isfinite(*v); }))
            return values;
    }
    return std::vector<std::optional<double>>(members.size());
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Before `b`: by number, then path, in natural order.
bool ByNameAfterKey(const ImageKeys& a, const ImageKeys& b)
{
    const auto na = a.instance_number.value_or(INT64_MAX);
    const auto nb = b.instance_number.value_or(INT64_MAX);
    if (na != nb) return na < nb;
    const std::string fa = FileName(a.path), fb = FileName(b.path);
    if (fa != fb) return NaturalLess(fa, fb);
    return NaturalLess(a.path, b.path);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // Leading zeros do not count; a longer run is a larger number.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;
}

std::vector<Series> OrderSeries(const std::vector<ImageKeys>& images)
{
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < images.size(); ++i) groups[{images[i].study_uid, images[i].series_uid}].push_back(i);

    std::vector<Series> all;
    std::vector<std::string> first_times;
    for (const auto& group : groups) {
        // Named, not bound: lambdas cannot capture structured bindings in C++17.
        const std::pair<std::string, std::string>& uids = group.first;
        const std::vector<std::size_t>& members = group.second;
        const std::vector<std::optional<double>> keys = SliceKeys(images, members);
        std::vector<std::size_t> order(members.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            if (keys[x] && keys[y] && *keys[x] != *keys[y]) return *keys[x] < *keys[y];
            return ByNameAfterKey(images[members[x]], images[members[y]]);
        });
        Series series;
        series.study_uid = uids.first;
        series.series_uid = uids.second;
        const ImageKeys& first = images[members[order.front()]];
        series.number = first.series_number;
        series.description = first.series_description;
        series.modality = first.modality;
        std::string earliest = first.acquisition_time;
        for (const std::size_t k : order) {
            const ImageKeys& image = images[members[k]];
            if (!image.acquisition_time.empty() && (earliest.empty() || image.acquisition_time < earliest))
                earliest = image.acquisition_time;
            for (std::int64_t f = 0; f < image.frames; ++f) series.images.push_back({members[k], f});
        }
        all.push_back(std::move(series));
        first_times.push_back(earliest);
    }

    std::vector<std::size_t> order(all.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const Series& a = all[x];
        const Series& b = all[y];
        const auto time = [&](std::size_t k) { return first_times[k].empty() ? std::string("~") : first_times[k]; };
        return std::make_tuple(a.study_uid, !a.number, a.number.value_or(0), time(x), a.series_uid) <
               std::make_tuple(b.study_uid, !b.number, b.number.value_or(0), time(y), b.series_uid);
    });
    std::vector<Series> sorted;
    sorted.reserve(all.size());
    for (const std::size_t k : order) sorted.push_back(std::move(all[k]));
    return sorted;
}

}  // namespace vesk
