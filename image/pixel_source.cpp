#include "vesk/image/pixel_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "vesk/dicom/messages.h"
#include "vesk/dicom/tags.h"
#include "vesk/dicom/value_text.h"
#include "vesk/image/codecs.h"
#include "vesk/image/dib_bits_converter.h"
#include "vesk/image/display_samples.h"
#include "vesk/image/messages.h"
#include "vesk/image/ybr_full.h"

namespace vesk {

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

CResult Fail(const char* text)
{
    return CResult::Failure(CResult::kFailure, text);
}

// The first word of an image element; none when it is missing or too short.
std::optional<std::uint16_t> Word(const CElement* root, tags::Tag tag)
{
    const CElement* e = root->SearchElement(tag);
    return e ? e->GetUint16() : std::nullopt;
}

std::optional<double> Decimal(const CElement* root, tags::Tag tag)
{
    const CElement* e = root->SearchElement(tag);
    return e ? e->GetDecimal() : std::nullopt;
}

// Each value of a multi-valued text, split at its backslashes.
std::vector<std::string> Texts(const CElement* root, tags::Tag tag)
{
    std::vector<std::string> values;
    const CElement* e = root->SearchElement(tag);
    if (!e) return values;
    const std::string text = e->GetText();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\\', start);
        std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Padding either side of a value is not part of it.
        const std::size_t first = value.find_first_not_of(' ');
        value =
            first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(' ') - first + 1);
        values.push_back(std::move(value));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return values;
}

// The number at the start of each value, as the first one is read.
std::vector<double> Decimals(const CElement* root, tags::Tag tag)
{
    std::vector<double> numbers;
    for (const std::string& value : Texts(root, tag)) numbers.push_back(ParseLeadingDecimal(value.c_str()));
    return numbers;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

CResult CPixelSource::Open(const CElement* root)
{
    *this = CPixelSource();
    using namespace tags;
    const CElement* pixel_data = root->SearchElement(kPixelData);
    const auto columns = Word(root, kColumns), rows = Word(root, kRows);
    const auto bits_allocated = Word(root, kBitsAllocated), bits_stored = Word(root, kBitsStored);
    const auto samples = Word(root, kSamplesPerPixel), representation = Word(root, kPixelRepresentation);
    if (!pixel_data || !columns || !rows || !bits_allocated || !bits_stored || !samples || !representation)
        return Fail(text::kMissingTags);

    ImageDescription& d = description_;
    d.columns = *columns;
    d.rows = *rows;
    d.bits_allocated = *bits_allocated;
    d.bits_stored = *bits_stored;
    d.samples_per_pixel = *samples;
    d.is_signed = *representation == 1;
    if (const CElement* photometric = root->SearchElement(kPhotometricInterpretation))
        d.photometric = photometric->GetText();
    d.planar_configuration = Word(root, kPlanarConfiguration).value_or(0);
    d.syntax = TransferSyntaxOf(root);
    d.window_centers = Decimals(root, kWindowCenter);
    d.window_widths = Decimals(root, kWindowWidth);
    if (!d.window_centers.empty()) d.window_center = d.window_centers.front();
    if (!d.window_widths.empty()) d.window_width = d.window_widths.front();
    d.window_explanations = Texts(root, kWindowExplanation);
    d.rescale_slope = Decimal(root, kRescaleSlope);
    d.rescale_intercept = Decimal(root, kRescaleIntercept);
    if (const CElement* modality = root->SearchElement(kModality)) d.modality = modality->GetText();

    // Undefined length: encapsulated (compressed) fragments, not pixels.
    // The compressions a codec here decodes are decoded; others are refused.
    const bool encapsulated = pixel_data->GetLength() == -1;
    const vesk::CCodec* codec = encapsulated ? vesk::CodecOf(d.syntax) : nullptr;
    if (encapsulated) {
        decoder_ = codec ? codec->decoder(StartsWith(d.photometric, "RGB"), d.bits_allocated) : nullptr;
        if (!decoder_) return Fail(text::kCompressedPixels);
    }

    const bool colour8 = d.samples_per_pixel == 3 && d.bits_allocated == 8;
    one_bit_ = !encapsulated && d.bits_allocated == 1 && d.samples_per_pixel == 1;
    palette_colour_ = d.photometric == "PALETTE COLOR" && d.samples_per_pixel == 1 &&
                      (d.bits_allocated == 8 || d.bits_allocated == 16);
    ybr_422_ = !encapsulated && colour8 && d.photometric == "YBR_FULL_422";
    by_plane_ = !encapsulated && !ybr_422_ && d.samples_per_pixel == 3 && d.planar_configuration == 1;
    ybr_full_ = colour8 && StartsWith(d.photometric, "YBR_FULL") && !(decoder_ && decoder_->ConvertsYcbcr());
    swap_words_ = !encapsulated && d.bits_allocated == 16 && pixel_data->GetVR() == VRCode::OW &&
                  pixel_data->GetByteOrder() == ByteOrder::Big;

    display_.frame = vesk::CFrameLayout{d.columns, d.rows, d.samples_per_pixel, d.bits_allocated};
    display_.bits_stored = d.bits_stored;
    display_.is_signed = d.is_signed;
    display_.inverted = d.photometric.find("MONOCHROME1") != std::string::npos;
    if (one_bit_ || palette_colour_) {
        display_.frame.bits_allocated = 8;
        display_.bits_stored = 8;
        display_.is_signed = false;
    }
    if (palette_colour_) display_.frame.samples_per_pixel = 3;

    const vesk::CFrameLayout& shown = display_.frame;
    const std::int64_t pixel_bytes =
        CDIBitsConverter::PixelBytes(shown.columns, shown.rows, shown.bits_allocated, shown.samples_per_pixel);
    if (pixel_bytes > kIntMax || CDIBitsConverter::DIBSize(shown.columns, shown.rows) > kIntMax)
        return Fail(text::kImageTooLarge);
    // A longer value holds further frames.
    const auto stored = static_cast<std::int64_t>(StoredFrameBytes());
    if (!encapsulated && pixel_data->GetLength() < stored) return Fail(text::kPixelsTooShort);
    if (palette_colour_) {
        CResult read = palette_.Read(root);
        if (read.IsError()) return read;
    }

    pixel_data_ = pixel_data;
    if (encapsulated) {
        CResult read = fragments_.Read(root, codec->opens_frame);
        if (read.IsError()) return read;
        frame_count_ = fragments_.GetFrameCount();
    } else {
        // As many frames as the file says and the value holds.
        const std::int64_t pixels = static_cast<std::int64_t>(d.columns) * d.rows;
        const std::int64_t held = one_bit_ ? (pixels ? pixel_data->GetLength() * std::int64_t{8} / pixels : 1)
                                           : (stored > 0 ? pixel_data->GetLength() / stored : 1);
        // A count beyond what an int holds is taken for no count at all.
        const long said = FramesInFile(root);
        frame_count_ =
            static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(said <= kIntMax ? said : 1, held)));
    }
    return CResult();
}

bool CPixelSource::ReadsRows() const
{
    return pixel_data_ && !decoder_ && InPlace() && !ybr_full_;
}

CResult CPixelSource::ReadRows(int index, int first_row, int rows, std::uint8_t* samples) const
{
    if (!ReadsRows() || index < 0 || index >= frame_count_ || first_row < 0 || rows < 0 ||
        first_row + rows > description_.rows)
        return Fail(text::kBadFrames);
    const std::size_t row_bytes = StoredFrameBytes() / static_cast<std::size_t>(std::max(description_.rows, 1));
    const std::size_t bytes = row_bytes * static_cast<std::size_t>(rows);
    CResult result = pixel_data_->CopyValue(
        static_cast<std::int64_t>(StoredFrameBytes()) * index + static_cast<std::int64_t>(row_bytes) * first_row,
        samples, bytes);
    if (result.IsSuccess() && swap_words_) SwapWords(samples, bytes);
    return result;
}

std::size_t CPixelSource::StoredFrameBytes() const
{
    const auto pixels = static_cast<std::size_t>(description_.columns) * static_cast<std::size_t>(description_.rows);
    if (one_bit_) return (pixels + 7) / 8;
    if (ybr_422_) return Ybr422Bytes(pixels);
    return static_cast<std::size_t>(CDIBitsConverter::PixelBytes(
        description_.columns, description_.rows, description_.bits_allocated, description_.samples_per_pixel));
}

bool CPixelSource::InPlace() const
{
    return !ybr_422_ && !by_plane_ && !palette_colour_ && !one_bit_;
}

void CPixelSource::ToDisplay(const std::uint8_t* stored, std::uint8_t* out) const
{
    const ImageDescription& d = description_;
    const auto pixels = static_cast<std::size_t>(d.columns) * static_cast<std::size_t>(d.rows);
    if (ybr_422_) {
        ExpandYbr422(stored, pixels, out);
    } else if (by_plane_) {
        InterleavePlanes(stored, pixels, static_cast<std::size_t>(d.bits_allocated / 8), out);
    } else if (palette_colour_) {
        palette_.Apply(stored, pixels, d.bits_allocated / 8, out);
    }
    if (ybr_full_) vesk::YbrFullToRgb(out, pixels);
}

std::size_t CPixelSource::StoredSampleBytes() const
{
    const ImageDescription& d = description_;
    if (decoder_) return vesk::CFrameLayout{d.columns, d.rows, d.samples_per_pixel, d.bits_allocated}.SampleBytes();
    return StoredFrameBytes();
}

CResult CPixelSource::ReadStored(int index, std::uint8_t* out) const
{
    const ImageDescription& d = description_;
    if (decoder_) {
        std::vector<std::uint8_t> bytes;
        CResult result = fragments_.ReadFrame(index, bytes);
        if (result.IsError()) return result;
        const vesk::CFrameLayout layout{d.columns, d.rows, d.samples_per_pixel, d.bits_allocated};
        return decoder_->Decode(bytes.data(), bytes.size(), layout, out);
    }
    const std::size_t stored = StoredFrameBytes();
    CResult result = pixel_data_->CopyValue(static_cast<std::int64_t>(stored) * index, out, stored);
    if (result.IsSuccess() && swap_words_) SwapWords(out, stored);
    return result;
}

CResult CPixelSource::ReadFrame(int index, std::uint8_t* samples, std::size_t size,
                                std::vector<std::uint8_t>* stored) const
{
    if (!pixel_data_ || index < 0 || index >= frame_count_) return Fail(text::kBadFrames);
    if (size < display_.frame.SampleBytes()) return Fail(text::kFrameBufferTooSmall);
    const ImageDescription& d = description_;
    if (one_bit_) {
        // Frames of 1-bit samples follow each other bit after bit.
        const auto pixels = static_cast<std::uint64_t>(d.columns) * static_cast<std::uint64_t>(d.rows);
        const std::uint64_t first_bit = pixels * static_cast<std::uint64_t>(index);
        const std::uint64_t first_byte = first_bit / 8;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>((first_bit + pixels + 7) / 8 - first_byte));
        CResult result = pixel_data_->CopyValue(static_cast<std::int64_t>(first_byte), buffer.data(), buffer.size());
        if (result.IsError()) return result;
        UnpackBits(buffer.data(), first_bit % 8, static_cast<std::size_t>(pixels), samples);
        return result;
    }
    // Samples that need another layout go through a buffer of their own;
    // the others are read or decoded where they are shown.
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t>& held = stored ? *stored : buffer;
    std::uint8_t* target = InPlace() ? samples : (held.resize(StoredSampleBytes()), held.data());
    CResult result = ReadStored(index, target);
    if (result.IsSuccess()) ToDisplay(target, samples);
    return result;
}

}  // namespace vesk
