#include "viewer/image_loading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dicom/dicom_file.h"
#include "dicom/encapsulated_frames.h"
#include "dicom/messages.h"
#include "image/frame_decoders.h"
#include "image/ybr_full.h"
#include "platform/message_box.h"
#include "viewer/messages.h"
#include "viewer/window_text.h"

namespace {

namespace tags = vesk::tags;

CDicomFile file_parser;
CDIBitsConverter display_image;
bool image_loaded = false;

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// The first 16-bit word of a value; the caller makes sure it has one.
int FirstWord(const CElement* e)
{
    return *e->GetUint16();
}

bool HasWord(const CElement* e)
{
    return e && e->GetUint16();
}

// Whether the photometric interpretation begins with `name`.
bool IsPhotometric(const CElement* photometric, const char* name)
{
    return photometric && photometric->GetText().compare(0, std::strlen(name), name) == 0;
}

// Big-endian 16-bit samples in the byte order the conversion takes.
void SwapWords(std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Where the frames of the loaded file come from: the plain pixel value, one
// frame after another, or, with a decoder, the fragments of compressed data,
// each frame decoded when it is shown; the last few decoded frames are kept.
struct FrameSource {
    static constexpr std::size_t kKeptFrames = 4;

    const CElement* pixel_data = nullptr;
    CFrameLayout layout;
    int bits_stored = 0;
    bool is_signed = false;
    const CFrameDecoder* decoder = nullptr;  // none for plain pixel data
    bool ybr_full = false;                   // the decoder gives YCbCr samples, shown as RGB
    bool swap_words = false;                 // plain 16-bit samples stored big endian
    vesk::CEncapsulatedFrames fragments;
    int count = 0;
    int shown = 0;
    std::set<int> failed;  // frames whose failure has been said
    std::deque<std::pair<int, std::vector<std::uint8_t>>> decoded;

    CResult Fill(int index, std::uint8_t* pixels, std::size_t size)
    {
        if (!decoder) {
            CResult result = pixel_data->CopyValue(static_cast<std::int64_t>(size) * index, pixels, size);
            if (result.IsSuccess() && swap_words) SwapWords(pixels, size);
            return result;
        }
        for (const auto& [frame, samples] : decoded) {
            if (frame == index) {
                std::memcpy(pixels, samples.data(), size);
                return CResult();
            }
        }
        std::vector<std::uint8_t> bytes;
        CResult result = fragments.ReadFrame(index, bytes);
        if (result.IsSuccess()) result = decoder->Decode(bytes.data(), bytes.size(), layout, pixels);
        if (result.IsError()) return result;
        if (ybr_full) YbrFullToRgb(pixels, size / 3);
        if (decoded.size() == kKeptFrames) decoded.pop_front();
        decoded.emplace_back(index, std::vector<std::uint8_t>(pixels, pixels + size));
        return result;
    }
};

FrameSource frames;

// Number of Frames, an integer string; 1 without it or for a value that is
// no positive number.
int FramesInFile(const CElement* root)
{
    const CElement* e = root->SearchElement(tags::kNumberOfFrames);
    const long count = e ? e->GetInteger().value_or(1) : 1;
    return count > 0 && count <= std::numeric_limits<int>::max() ? static_cast<int>(count) : 1;
}

}  // namespace

CDIBitsConverter* GetLoadedImage()
{
    return image_loaded ? &display_image : nullptr;
}

int GetFrameCount()
{
    return frames.count;
}

int GetShownFrame()
{
    return frames.shown;
}

bool ShowFrame(int index)
{
    if (index < 0 || index >= frames.count) return false;
    frames.shown = index;
    image_loaded = false;
    CResult result;
    try {
        // A plain frame's bytes go straight from the file into the image; a
        // compressed one's through the decoder.
        const CFrameLayout& layout = frames.layout;
        result = display_image.SetImage(
            [index](std::uint8_t* pixels, std::size_t size) { return frames.Fill(index, pixels, size); },
            layout.columns, layout.rows, layout.bits_allocated, frames.bits_stored, layout.samples_per_pixel,
            frames.is_signed);
    } catch (const std::bad_alloc&) {
        result = CResult::Failure(CResult::kFailure, vesk::text::kImageTooLarge);
    }
    if (result.IsError()) {
        // Said once a frame; the other frames stay reachable.
        if (frames.failed.insert(index).second) AfxMessageBox(result.GetFirstMessage().c_str());
        return true;
    }
    image_loaded = true;
    return true;
}

void LoadImageFile(const char* path)
{
    // The frames of the tree that this load replaces go with it.
    image_loaded = false;
    frames = FrameSource();
    CResult result = file_parser.Load(path);
    if (result.IsError()) {
        AfxMessageBox(result.GetFirstMessage().c_str());
        return;
    }
    LoadImageFromTree(file_parser.GetRoot());
}

void LoadImageFromTree(const CElement* root)
{
    image_loaded = false;
    frames = FrameSource();

    const CElement* pixel_data = root->SearchElement(tags::kPixelData);
    const CElement* columns = root->SearchElement(tags::kColumns);
    const CElement* rows = root->SearchElement(tags::kRows);
    const CElement* bits_allocated = root->SearchElement(tags::kBitsAllocated);
    const CElement* bits_stored = root->SearchElement(tags::kBitsStored);
    const CElement* samples_per_pixel = root->SearchElement(tags::kSamplesPerPixel);
    const CElement* pixel_representation = root->SearchElement(tags::kPixelRepresentation);
    const CElement* rescale_intercept = root->SearchElement(tags::kRescaleIntercept);
    const CElement* rescale_slope = root->SearchElement(tags::kRescaleSlope);
    const CElement* window_center = root->SearchElement(tags::kWindowCenter);
    const CElement* window_width = root->SearchElement(tags::kWindowWidth);
    const CElement* photometric = root->SearchElement(tags::kPhotometricInterpretation);

    // A number element too short to hold its word counts as missing.
    if (!pixel_data || !HasWord(columns) || !HasWord(rows) || !HasWord(bits_allocated) || !HasWord(bits_stored) ||
        !HasWord(samples_per_pixel) || !HasWord(pixel_representation)) {
        AfxMessageBox(vesk::text::kMissingTags);
        return;
    }
    // Undefined length: encapsulated (compressed) fragments, not pixels.
    // The compressions FrameDecoderFor knows are decoded; others are refused,
    // 12-bit JPEG with its own message.
    const bool encapsulated = pixel_data->GetLength() == -1;
    const vesk::TransferSyntax* syntax = vesk::TransferSyntaxOf(root);
    const CFrameDecoder* decoder = encapsulated ? FrameDecoderFor(syntax, IsPhotometric(photometric, "RGB")) : nullptr;
    if (encapsulated && !decoder) {
        AfxMessageBox(vesk::text::kCompressedPixels);
        return;
    }
    if (encapsulated && IsLossyJpegSyntax(syntax) && FirstWord(bits_allocated) != 8) {
        AfxMessageBox(vesk::text::kTwelveBitJpeg);
        return;
    }
    const int width = FirstWord(columns);
    const int height = FirstWord(rows);
    const int allocate = FirstWord(bits_allocated);
    const int samples = FirstWord(samples_per_pixel);
    const std::int64_t pixel_bytes = CDIBitsConverter::PixelBytes(width, height, allocate, samples);
    if (pixel_bytes > kIntMax || CDIBitsConverter::DIBSize(width, height) > kIntMax) {
        AfxMessageBox(vesk::text::kImageTooLarge);
        return;
    }
    // A longer value holds further frames; the first one is shown.
    if (!encapsulated && pixel_data->GetLength() < pixel_bytes) {
        AfxMessageBox(vesk::text::kPixelsTooShort);
        return;
    }

    frames.pixel_data = pixel_data;
    frames.layout = CFrameLayout{width, height, samples, allocate};
    frames.bits_stored = FirstWord(bits_stored);
    frames.is_signed = FirstWord(pixel_representation) == 1 || rescale_intercept || rescale_slope;
    frames.decoder = decoder;
    frames.ybr_full = decoder && !decoder->ConvertsYcbcr() && samples == 3 && allocate == 8 &&
                      IsPhotometric(photometric, "YBR_FULL");
    frames.swap_words = !decoder && allocate == 16 && pixel_data->GetVR() == VRCode::OW &&
                        pixel_data->GetByteOrder() == vesk::ByteOrder::Big;
    if (encapsulated) {
        const CResult read = frames.fragments.Read(root);
        if (read.IsError()) {
            frames = FrameSource();
            AfxMessageBox(read.GetFirstMessage().c_str());
            return;
        }
        frames.count = frames.fragments.GetFrameCount();
    } else {
        // As many frames as the file says and the value holds.
        const std::int64_t held = pixel_bytes > 0 ? pixel_data->GetLength() / pixel_bytes : 1;
        frames.count = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(FramesInFile(root), held)));
    }
    ShowFrame(0);
    if (!image_loaded) {
        frames = FrameSource();
        return;
    }

    double center = 128.0;
    double span = 256.0;
    if (window_width) span = window_width->GetDecimal();
    if (window_center) center = window_center->GetDecimal();
    const bool nega = photometric && photometric->GetText().find("MONOCHROME1") != std::string::npos;
    display_image.SetWindow(TruncateToInt32(center), TruncateToInt32(span), nega);
    image_loaded = true;
}
