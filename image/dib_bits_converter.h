// The viewer's display image: a private copy of the pixel data, its geometry
// and sign, the window settings, and the conversion to the rows of a 24-bit
// bottom-up bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vesk/dicom/byte_buffer.h"
#include "vesk/dicom/result.h"

class CDIBitsConverter;

namespace vesk::detail {
struct ConverterProbe;
}

namespace vesk {

// The rows of a display image under one window, to read from any number of
// threads at once. It refers to the image's pixels and window table, so it
// serves only until the image's next SetImage or SetWindow.
class WindowedRows {
public:
    // Bytes a pixel of Map: 1 for grey; blue, green and red for colour.
    int GetChannels() const { return kind_ == Kind::Colour ? 3 : 1; }
    // Pixels [first, first + count) of image row `row`, within the image.
    void Map(int row, int first, int count, std::uint8_t* out) const;
    // Image row `row` as a row of a 24-bit bitmap: blue-green-red for every
    // pixel, the padding left as it is.
    void MapBitmapRow(int row, std::uint8_t* out) const;

private:
    friend class ::CDIBitsConverter;
    enum class Kind { Colour, Grey8, SignedGrey8, Grey16, SignedGrey16 };

    const std::uint8_t* pixels_ = nullptr;
    std::size_t row_bytes_ = 0;
    int columns_ = 0;
    Kind kind_ = Kind::Grey8;
    const std::uint8_t* lut_ = nullptr;  // indexed by sample value
};

}  // namespace vesk

class CDIBitsConverter {
public:
    CDIBitsConverter() = default;

    // Copies (allocate_bits / 8) x columns x rows x samples_per_pixel bytes
    // from `source`, which must hold them.
    void SetImage(const void* source, int columns, int rows, int allocate_bits, int bits_stored, int samples_per_pixel,
                  bool is_signed);
    // Writes the pixel bytes in place: `fill` is given the image's own buffer
    // of that many bytes to write them into, so they are never copied. When
    // fill fails the object stays as it was, and its failure is returned.
    using PixelFill = std::function<CResult(std::uint8_t* pixels, std::size_t size)>;
    CResult SetImage(const PixelFill& fill, int columns, int rows, int allocate_bits, int bits_stored,
                     int samples_per_pixel, bool is_signed);
    void SetWindow(int window_center, int window_width, bool nega);

    // Bytes of the bitmap ConvertToDIB writes: rows padded to 4 bytes.
    int GetDIBSize() const { return static_cast<int>(DIBSize(columns, rows)); }
    // Fills `destination` (at least GetDIBSize() bytes) with blue-green-red
    // rows, bottom row first; padding bytes are left as they are. Layouts
    // other than 8 or 16-bit grey and 8-bit colour by pixel are refused.
    CResult ConvertToDIB(void* destination);
    // The same for image rows [first_row, first_row + row_count) alone,
    // each where ConvertToDIB puts it.
    CResult ConvertRowsToDIB(void* destination, int first_row, int row_count);
    // The refusal ConvertToDIB would give for the held layout, or success.
    CResult CheckLayout() const;
    // The image's rows under its current window, for callers that scale the
    // picture before it becomes a bitmap; the layouts ConvertToDIB refuses
    // are refused.
    CResult GetWindowedRows(vesk::WindowedRows& rows);

    int GetColumns() const { return columns; }
    int GetRows() const { return rows; }
    int GetBitsStored() const { return bits_stored; }
    int GetWindowCenter() const { return window_center; }
    int GetWindowWidth() const { return window_width; }
    bool IsNega() const { return nega; }
    bool IsSigned() const { return is_signed; }
    int GetSamplesPerPixel() const { return samples_per_pixel; }
    // Sample `sample` of the pixel at (column, row), as stored; within the
    // image only.
    std::int32_t GetSample(int column, int row, int sample) const;
    // The smallest and the largest sample of a grey image; false for colour
    // or no pixels.
    bool GetSampleRange(std::int32_t& lowest, std::int32_t& highest) const;
    // Changes with every SetImage and SetWindow of any display image, so
    // that a converted bitmap is known to be current.
    std::int64_t GetRevision() const { return revision; }

    // Sizes in 64 bits, so that callers can refuse what an int cannot hold.
    static std::int64_t PixelBytes(int columns, int rows, int allocate_bits, int samples_per_pixel);
    static std::int64_t DIBSize(int columns, int rows);

    // The byte that a sample value maps to under the current window: 0 to
    // 255 along the window's ramp, inverted when `nega` is set.
    std::uint8_t MapSample(std::int32_t value);

private:
    friend struct vesk::detail::ConverterProbe;

    // Every sample value a supported layout can hold: -32768 to 65535.
    static constexpr std::int32_t kLowestSample = -32768;
    static constexpr std::int32_t kHighestSample = 65535;

    void UpdateTable();
    // Sample `index` of the pixels, counted over every sample of the image.
    std::int32_t SampleAt(std::size_t index) const;
    // The window's result for any value, in exact 64-bit arithmetic.
    std::uint8_t WindowValue(std::int64_t value) const;

    vesk::ByteBuffer pixels;
    int columns = 0;
    int rows = 0;
    int allocate_bits = 0;
    int bits_stored = 0;
    int window_center = 0;
    int window_width = 0;
    int samples_per_pixel = 0;
    bool nega = false;
    bool is_signed = false;
    std::int64_t revision = 0;

    // The window's result for every sample value, indexed by value minus
    // kLowestSample. Holding the range test in the table leaves one lookup
    // per sample, and bounds the table by the sample range whatever the
    // width.
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(1, 0);
    std::int64_t window_low = 0;
    std::int64_t window_high = 0;
    std::int32_t table_capacity = 0;
    std::int32_t table_center = 0;
    std::int32_t table_width = 0;
    bool table_nega = false;
    int table_builds = 0;
};
