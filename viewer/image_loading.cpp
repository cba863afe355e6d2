#include "viewer/image_loading.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "dicom/dicom_file.h"
#include "dicom/encapsulated_frames.h"
#include "dicom/messages.h"
#include "image/rle_decoder.h"
#include "platform/message_box.h"
#include "viewer/messages.h"
#include "viewer/window_text.h"

namespace {

namespace tags = vesk::tags;

CDicomFile file_parser;
CDIBitsConverter display_image;
bool image_loaded = false;

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
constexpr char kRleLossless[] = "1.2.840.10008.1.2.5";

// The first 16-bit word of a value; the caller makes sure it has two bytes.
int FirstWord(const CElement* e)
{
    return e->GetValue()[0] | e->GetValue()[1] << 8;
}

bool HasWord(const CElement* e)
{
    return e && e->GetLength() >= 2;
}

const char* Text(const CElement* e)
{
    return reinterpret_cast<const char*>(e->GetValue());
}

// Whether the transfer syntax is RLE Lossless; compared up to its first NUL
// or blank, the two paddings a value gets.
bool IsRleLossless(CElement* root)
{
    const CElement* syntax = root->SearchElement(tags::kTransferSyntax);
    if (!syntax || syntax->GetLength() <= 0) return false;
    const std::string text = Text(syntax);
    return text.substr(0, text.find(' ')) == kRleLossless;
}

// Frame `index` of RLE Lossless pixel data, decoded into `pixels`.
CResult DecodeRleFrame(CElement* root, int index, const CFrameLayout& layout, std::uint8_t* pixels)
{
    CEncapsulatedFrames frames;
    CResult result = frames.Read(root);
    if (result.IsError()) return result;
    std::vector<std::uint8_t> bytes;
    result = frames.ReadFrame(index, bytes);
    if (result.IsError()) return result;
    return CRleDecoder().Decode(bytes.data(), bytes.size(), layout, pixels);
}

}  // namespace

CDIBitsConverter* GetLoadedImage()
{
    return image_loaded ? &display_image : nullptr;
}

void LoadImageFile(const char* path)
{
    image_loaded = false;
    CResult result = file_parser.Load(path);
    if (result.IsError()) {
        AfxMessageBox(result.GetFirstMessage().c_str());
        return;
    }
    LoadImageFromTree(file_parser.GetRoot());
}

void LoadImageFromTree(CElement* root)
{
    image_loaded = false;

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
    // RLE Lossless is decoded; other compressions are refused.
    const bool encapsulated = pixel_data->GetLength() == -1;
    if (encapsulated && !IsRleLossless(root)) {
        AfxMessageBox(vesk::text::kCompressedPixels);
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

    const bool is_signed = FirstWord(pixel_representation) == 1 || rescale_intercept || rescale_slope;
    CResult result;
    try {
        // The first frame's bytes go straight from the file into the image,
        // or through the decoder.
        const CFrameLayout layout{width, height, samples, allocate};
        result = display_image.SetImage(
            [pixel_data, root, encapsulated, &layout](std::uint8_t* pixels, std::size_t size) {
                if (!encapsulated) return pixel_data->CopyValue(0, pixels, size);
                return DecodeRleFrame(root, 0, layout, pixels);
            },
            width, height, allocate, FirstWord(bits_stored), samples, is_signed);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(vesk::text::kImageTooLarge);
        return;
    }
    if (result.IsError()) {
        AfxMessageBox(result.GetFirstMessage().c_str());
        return;
    }

    double center = 128.0;
    double span = 256.0;
    if (window_width) span = ParseLeadingDecimal(Text(window_width));
    if (window_center) center = ParseLeadingDecimal(Text(window_center));
    const bool nega = photometric && std::strstr(Text(photometric), "MONOCHROME1") != nullptr;
    display_image.SetWindow(TruncateToInt32(center), TruncateToInt32(span), nega);
    image_loaded = true;
}
