// The pixels of a loaded data set: what its image is, and each frame as the
// samples that the display conversion takes (grey of 8 or 16 bits, or 8-bit
// RGB by pixel), whatever the file stores (plain or compressed, big endian,
// 1-bit, by plane, YBR_FULL or YBR_FULL_422, PALETTE COLOR).
//
//   vesk::CPixelSource pixels;
//   if (pixels.Open(file.GetRoot()).IsSuccess()) {
//       std::vector<std::uint8_t> samples(pixels.GetDisplayLayout().frame.SampleBytes());
//       pixels.ReadFrame(0, samples.data(), samples.size());
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vesk/dicom/element.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/dicom/result.h"
#include "vesk/dicom/transfer_syntax.h"
#include "vesk/image/frame_decoder.h"
#include "vesk/image/palette.h"

namespace vesk {

// What the top level of a data set says of its image.
struct ImageDescription {
    int rows = 0;
    int columns = 0;
    int samples_per_pixel = 0;
    int bits_allocated = 0;
    int bits_stored = 0;
    // Pixel Representation 1: two's-complement samples.
    bool is_signed = false;
    std::string photometric;  // without its padding
    int planar_configuration = 0;
    // None for a UID the library does not know, or no (0002,0010).
    const TransferSyntax* syntax = nullptr;
    // The first values of Window Center and Width, where the file has them,
    // in the file's units (modality units where it rescales).
    std::optional<double> window_center;
    std::optional<double> window_width;
    // Every value of each, and of Window Center & Width Explanation, in
    // order (without padding): the file's presets.
    std::vector<double> window_centers;
    std::vector<double> window_widths;
    std::vector<std::string> window_explanations;
    // Stored values to modality values: slope x value + intercept, where
    // the file has either.
    std::optional<double> rescale_slope;
    std::optional<double> rescale_intercept;
    std::string modality;  // without its padding
};

// The samples of a frame as ReadFrame gives them.
struct DisplayLayout {
    vesk::CFrameLayout frame;
    int bits_stored = 0;
    bool is_signed = false;
    // MONOCHROME1: the display inverts the grey scale.
    bool inverted = false;
};

class CPixelSource {
public:
    // Takes the image of `root`, which must outlive the source; fails, with
    // the texts the viewer shows, for a data set without the image elements,
    // with a compression that is not decoded, an image too large or pixel
    // data shorter than one frame, or an unreadable palette.
    CResult Open(const CElement* root);

    const ImageDescription& GetDescription() const { return description_; }
    const DisplayLayout& GetDisplayLayout() const { return display_; }
    // The frames that are there: no more than the file says, and, of plain
    // pixel data, no more than its value holds.
    int GetFrameCount() const { return frame_count_; }
    // Whether each frame is decoded when it is read (and worth keeping).
    bool IsCompressed() const { return decoder_ != nullptr; }
    // Whether the display samples are a palette's colours, looked up from
    // the stored indexes.
    bool IsPaletteColour() const { return palette_colour_; }

    // Writes frame `index` (from 0) as GetDisplayLayout().frame.SampleBytes()
    // bytes to `samples`, which holds `size` bytes; fails, writing nothing,
    // when they are fewer, and for a frame that cannot be read or decoded.
    // Where `stored` is given and the frame goes through the colour and layout
    // steps (a palette, colour by plane, YBR_FULL_422; not 1-bit samples), it
    // receives the frame as decoded before them: a palette image's indexes,
    // little endian.
    CResult ReadFrame(int index, std::uint8_t* samples, std::size_t size,
                      std::vector<std::uint8_t>* stored = nullptr) const;

    // Whether frames can be read a band of rows at a time: plain pixel data
    // that the display takes as it is stored.
    bool ReadsRows() const;
    // Rows [first_row, first_row + rows) of frame `index` as display samples.
    CResult ReadRows(int index, int first_row, int rows, std::uint8_t* samples) const;

private:
    // The bytes of one plain frame as the file stores them.
    std::size_t StoredFrameBytes() const;
    // The bytes of one frame read or decoded, before the display's steps.
    std::size_t StoredSampleBytes() const;
    // Reads or decodes frame `index` into `out`, StoredSampleBytes() long.
    CResult ReadStored(int index, std::uint8_t* out) const;
    // Whether the display takes the stored samples in their own layout, so
    // that they are read or decoded where they are shown.
    bool InPlace() const;
    // From stored samples (in `stored`) to display samples (in `out`, which
    // is `stored` itself for a layout read in place).
    void ToDisplay(const std::uint8_t* stored, std::uint8_t* out) const;

    ImageDescription description_;
    DisplayLayout display_;
    const CElement* pixel_data_ = nullptr;
    const vesk::CFrameDecoder* decoder_ = nullptr;  // none for plain pixel data
    CEncapsulatedFrames fragments_;
    CPalette palette_;
    int frame_count_ = 0;
    bool one_bit_ = false;
    bool palette_colour_ = false;
    bool ybr_422_ = false;     // plain YBR_FULL_422, two bytes a pixel
    bool by_plane_ = false;    // plain colour by plane
    bool ybr_full_ = false;    // YCbCr samples shown as RGB
    bool swap_words_ = false;  // plain 16-bit samples stored big endian
};

}  // namespace vesk
