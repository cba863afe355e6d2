#include "vesk/image/dib_bits_converter.h"

#include <algorithm>
#include <cstring>

#include "vesk/image/messages.h"
#include "vesk/image/parallel_bands.h"

std::int64_t CDIBitsConverter::PixelBytes(int columns, int rows, int allocate_bits, int samples_per_pixel)
{
    const std::int64_t bytes = static_cast<std::int64_t>(allocate_bits / 8) * columns * rows * samples_per_pixel;
    return bytes > 0 ? bytes : 0;
}

std::int64_t CDIBitsConverter::DIBSize(int columns, int rows)
{
    const std::int64_t stride = (static_cast<std::int64_t>(columns) * 3 + 3) / 4 * 4;
    return stride * rows;
}

namespace {

std::int64_t NextRevision()
{
    static std::int64_t last = 0;
    return ++last;
}

}  // namespace

void CDIBitsConverter::SetImage(const void* source, int image_columns, int image_rows, int image_allocate_bits,
                                int image_bits_stored, int image_samples_per_pixel, bool image_is_signed)
{
    SetImage(
        [source](std::uint8_t* samples, std::size_t size) {
            if (size) std::memcpy(samples, source, size);
            return CResult();
        },
        image_columns, image_rows, image_allocate_bits, image_bits_stored, image_samples_per_pixel, image_is_signed);
}

CResult CDIBitsConverter::SetImage(const PixelFill& fill, int image_columns, int image_rows, int image_allocate_bits,
                                   int image_bits_stored, int image_samples_per_pixel, bool image_is_signed)
{
    // Fill first: if the allocation or the fill fails, the object stays as
    // it was.
    const auto size =
        static_cast<std::size_t>(PixelBytes(image_columns, image_rows, image_allocate_bits, image_samples_per_pixel));
    vesk::ByteBuffer filled(size);
    CResult result = fill(filled.data(), size);
    if (result.IsError()) return result;
    pixels = std::move(filled);
    revision = NextRevision();
    this->columns = image_columns;
    this->rows = image_rows;
    this->allocate_bits = image_allocate_bits;
    this->bits_stored = image_bits_stored;
    this->samples_per_pixel = image_samples_per_pixel;
    this->is_signed = image_is_signed;
    return result;
}

void CDIBitsConverter::SetWindow(int center, int width, bool inverted)
{
    revision = NextRevision();
    this->window_center = center;
    this->window_width = width;
    this->nega = inverted;
}

std::uint8_t CDIBitsConverter::WindowValue(std::int64_t value) const
{
    if (!nega) {
        if (value < window_low) return 0;
        if (value > window_high) return 255;
    } else {
        if (value > window_high) return 0;
        if (value < window_low) return 255;
    }
    // A width of 0 or less leaves one entry, 0, whatever `nega` says.
    if (window_width <= 0) return 0;
    const auto q = static_cast<std::uint8_t>((value - window_low) * 255 / window_width);
    return nega ? static_cast<std::uint8_t>(255 - q) : q;
}

void CDIBitsConverter::UpdateTable()
{
    if (table_capacity != 0 && table_center == window_center && table_width == window_width && table_nega == nega)
        return;
    table_center = window_center;
    table_width = window_width;
    table_nega = nega;
    if (window_width <= 0) {
        window_low = window_high = 0;
    } else {
        const std::int64_t half = window_width / 2;
        window_low = static_cast<std::int64_t>(window_center) - half;
        window_high = static_cast<std::int64_t>(window_center) + half;
    }
    constexpr std::int32_t entries = kHighestSample - kLowestSample + 1;
    if (table_capacity < entries) {
        table.assign(entries, 0);
        table_capacity = entries;
    }
    for (std::int32_t i = 0; i < entries; ++i) table[static_cast<std::size_t>(i)] = WindowValue(i + kLowestSample);
    ++table_builds;
}

std::uint8_t CDIBitsConverter::MapSample(std::int32_t value)
{
    UpdateTable();
    if (value < kLowestSample || value > kHighestSample) return WindowValue(value);
    return table[static_cast<std::size_t>(value - kLowestSample)];
}

namespace {

// A little-endian 16-bit sample, read with one load where the host's order
// is the same.
inline std::uint16_t LoadWord(const std::uint8_t* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint16_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
#else
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
#endif
}

// The sample at index j of a row, one function per grey layout, so that no
// sample pays for a branch on the layout.
struct Fetch8 {
    std::int32_t operator()(const std::uint8_t* s, int j) const { return s[j]; }
};
struct FetchSigned8 {
    std::int32_t operator()(const std::uint8_t* s, int j) const { return static_cast<std::int8_t>(s[j]); }
};
struct Fetch16 {
    std::int32_t operator()(const std::uint8_t* s, int j) const { return LoadWord(s + 2 * j); }
};
struct FetchSigned16 {
    std::int32_t operator()(const std::uint8_t* s, int j) const
    {
        return static_cast<std::int16_t>(LoadWord(s + 2 * j));
    }
};

// Each grey pixel of a bitmap row is stored as one 4-byte word whose fourth
// byte the next pixel overwrites; the row's last pixel is stored byte by
// byte so that the padding stays untouched.
template <typename Fetch>
void GreyBitmapRow(const std::uint8_t* s, std::uint8_t* d, int columns, const std::uint8_t* lut, Fetch fetch)
{
    const int last = columns - 1;
    int j = 0;
    for (; j + 4 <= last; j += 4) {
        const std::uint32_t w0 = lut[fetch(s, j)] * 0x01010101u;
        const std::uint32_t w1 = lut[fetch(s, j + 1)] * 0x01010101u;
        const std::uint32_t w2 = lut[fetch(s, j + 2)] * 0x01010101u;
        const std::uint32_t w3 = lut[fetch(s, j + 3)] * 0x01010101u;
        std::memcpy(d + 3 * j, &w0, 4);
        std::memcpy(d + 3 * j + 3, &w1, 4);
        std::memcpy(d + 3 * j + 6, &w2, 4);
        std::memcpy(d + 3 * j + 9, &w3, 4);
    }
    for (; j < last; ++j) {
        const std::uint32_t word = lut[fetch(s, j)] * 0x01010101u;
        std::memcpy(d + 3 * j, &word, sizeof word);
    }
    const std::uint8_t m = lut[fetch(s, last)];
    d[3 * last] = m;
    d[3 * last + 1] = m;
    d[3 * last + 2] = m;
}

template <typename Fetch>
void GreyRow(const std::uint8_t* s, std::uint8_t* d, int count, const std::uint8_t* lut, Fetch fetch)
{
    for (int j = 0; j < count; ++j) d[j] = lut[fetch(s, j)];
}

// Stored red-green-blue becomes blue-green-red.
void ColourRow(const std::uint8_t* s, std::uint8_t* d, int count, const std::uint8_t* lut)
{
    for (int j = 0; j < count; ++j) {
        d[3 * j] = lut[s[3 * j + 2]];
        d[3 * j + 1] = lut[s[3 * j + 1]];
        d[3 * j + 2] = lut[s[3 * j]];
    }
}

}  // namespace

namespace vesk {

void WindowedRows::Map(int row, int first, int count, std::uint8_t* out) const
{
    const std::uint8_t* s = pixels_ + static_cast<std::size_t>(row) * row_bytes_;
    switch (kind_) {
    case Kind::Colour: ColourRow(s + static_cast<std::size_t>(first) * 3, out, count, lut_); break;
    case Kind::Grey8: GreyRow(s + first, out, count, lut_, Fetch8()); break;
    case Kind::SignedGrey8: GreyRow(s + first, out, count, lut_, FetchSigned8()); break;
    case Kind::Grey16: GreyRow(s + 2 * static_cast<std::size_t>(first), out, count, lut_, Fetch16()); break;
    case Kind::SignedGrey16: GreyRow(s + 2 * static_cast<std::size_t>(first), out, count, lut_, FetchSigned16()); break;
    }
}

void WindowedRows::MapBitmapRow(int row, std::uint8_t* out) const
{
    const std::uint8_t* s = pixels_ + static_cast<std::size_t>(row) * row_bytes_;
    switch (kind_) {
    case Kind::Colour: ColourRow(s, out, columns_, lut_); break;
    case Kind::Grey8: GreyBitmapRow(s, out, columns_, lut_, Fetch8()); break;
    case Kind::SignedGrey8: GreyBitmapRow(s, out, columns_, lut_, FetchSigned8()); break;
    case Kind::Grey16: GreyBitmapRow(s, out, columns_, lut_, Fetch16()); break;
    case Kind::SignedGrey16: GreyBitmapRow(s, out, columns_, lut_, FetchSigned16()); break;
    }
}

}  // namespace vesk

std::int32_t CDIBitsConverter::GetSample(int column, int row, int sample) const
{
    return SampleAt(
        (static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)) *
            static_cast<std::size_t>(samples_per_pixel) +
        static_cast<std::size_t>(sample));
}

std::int32_t CDIBitsConverter::SampleAt(std::size_t index) const
{
    const std::uint8_t* p = pixels.data();
    if (allocate_bits == 16) {
        const std::uint16_t word = LoadWord(p + 2 * index);
        return is_signed ? static_cast<std::int16_t>(word) : word;
    }
    return is_signed ? static_cast<std::int8_t>(p[index]) : p[index];
}

bool CDIBitsConverter::GetSampleRange(std::int32_t& lowest, std::int32_t& highest) const
{
    if (samples_per_pixel != 1 || (allocate_bits != 8 && allocate_bits != 16) || columns <= 0 || rows <= 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    std::int32_t low = SampleAt(0), high = low;
    for (std::size_t i = 1; i < count; ++i) {
        const std::int32_t value = SampleAt(i);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    lowest = low;
    highest = high;
    return true;
}

CResult CDIBitsConverter::CheckLayout() const
{
    if (allocate_bits != 8 && allocate_bits != 16)
        return CResult::Failure(CResult::kFailure, vesk::text::kUnsupportedBits);
    if (samples_per_pixel != 1 && samples_per_pixel != 3)
        return CResult::Failure(CResult::kFailure, vesk::text::kUnsupportedSamples);
    if (allocate_bits == 16 && samples_per_pixel == 3)
        return CResult::Failure(CResult::kFailure, vesk::text::kUnsupportedRgb16);
    return CResult();
}

CResult CDIBitsConverter::ConvertToDIB(void* destination)
{
    return ConvertRowsToDIB(destination, 0, rows);
}

CResult CDIBitsConverter::GetWindowedRows(vesk::WindowedRows& windowed)
{
    CResult result = CheckLayout();
    if (result.IsError()) return result;
    // Every sample value of these layouts lies inside the table, so this one
    // check serves every sample that MapSample would map.
    UpdateTable();
    using Kind = vesk::WindowedRows::Kind;
    windowed.pixels_ = pixels.data();
    windowed.row_bytes_ = static_cast<std::size_t>(columns) * static_cast<std::size_t>(samples_per_pixel) *
                          static_cast<std::size_t>(allocate_bits / 8);
    windowed.columns_ = columns;
    windowed.lut_ = table.data() - kLowestSample;
    if (samples_per_pixel == 3)
        windowed.kind_ = Kind::Colour;
    else if (allocate_bits == 8)
        windowed.kind_ = is_signed ? Kind::SignedGrey8 : Kind::Grey8;
    else
        windowed.kind_ = is_signed ? Kind::SignedGrey16 : Kind::Grey16;
    return result;
}

CResult CDIBitsConverter::ConvertRowsToDIB(void* destination, int first_row, int row_count)
{
    CResult result = CheckLayout();
    first_row = std::clamp(first_row, 0, std::max(rows, 0));
    row_count = std::clamp(row_count, 0, std::max(rows, 0) - first_row);
    if (result.IsError() || columns <= 0 || row_count <= 0) return result;
    vesk::WindowedRows windowed;
    GetWindowedRows(windowed);
    const std::int64_t stride = DIBSize(columns, 1);
    // Image row r lies rows - 1 - r rows above the bitmap's start.
    auto* bottom = static_cast<std::uint8_t*>(destination) + (rows - 1 - first_row) * stride;
    vesk::ForEachBand(row_count, std::int64_t{columns} * samples_per_pixel, [&](int first, int end) {
        for (int i = first; i < end; ++i) windowed.MapBitmapRow(first_row + i, bottom - i * stride);
    });
    return result;
}
