#include "vesk/image/jpeg_ls_decoder.h"

#include <charls/charls.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "vesk/image/jpeg_ls_header.h"

namespace {

struct DecoderDeleter {
    void operator()(charls_jpegls_decoder* decoder) const { charls_jpegls_decoder_destroy(decoder); }
};

// Whether the frame's markers declare the layout: its size, its samples, and
// a precision that fits the bits allocated (up to 8 bits come as bytes, up to
// 16 as little-endian words).
bool Declares(const vesk::CJpegLsHeader& header, const vesk::CFrameLayout& layout)
{
    return header.columns == layout.columns && header.rows == layout.rows &&
           header.components == layout.samples_per_pixel &&
           (layout.samples_per_pixel == 1 || layout.samples_per_pixel == 3) &&
           (header.precision <= 8 ? 8 : 16) == layout.bits_allocated;
}

// Pixels of planes interleaved at once, through a copy; larger planes are
// split first.
constexpr std::size_t kPiecePixels = std::size_t{1} << 16;

// Three planes of `pixels` samples of `bytes` bytes each, at `p`, put one
// pixel after the other in place, so that colour by plane costs no second
// frame: the planes' first halves are rotated to the front, the second
// halves behind them, and each half is done alike, down to pieces small
// enough to interleave through `piece`.
void InterleavePlanes(std::uint8_t* p, std::size_t pixels, std::size_t bytes, std::vector<std::uint8_t>& piece)
{
    if (pixels <= kPiecePixels) {
        piece.assign(p, p + 3 * pixels * bytes);
        for (std::size_t i = 0; i < pixels; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                std::memcpy(p + (i * 3 + c) * bytes, piece.data() + (c * pixels + i) * bytes, bytes);
        return;
    }
    // R1 R2 G1 G2 B1 B2, halves of h and r bytes, to R1 G1 R2 G2 B1 B2, then
    // to R1 G1 B1 R2 G2 B2.
    const std::size_t first = pixels / 2;
    const std::size_t h = first * bytes;
    const std::size_t r = (pixels - first) * bytes;
    std::rotate(p + h, p + h + r, p + 2 * h + r);
    std::rotate(p + 2 * h, p + 2 * h + 2 * r, p + 3 * h + 2 * r);
    InterleavePlanes(p, first, bytes, piece);
    InterleavePlanes(p + 3 * h, pixels - first, bytes, piece);
}

}  // namespace

CResult vesk::CJpegLsDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                     std::uint8_t* samples) const
{
    // Only a frame whose markers hold together and declare the layout goes to
    // CharLS, and only up to its end-of-image marker: what pads a fragment
    // after it is not CharLS's to judge.
    vesk::CJpegLsHeader header;
    if (!vesk::ReadJpegLsHeader(data, size, header) || !Declares(header, layout)) return vesk::UndecodableFrame();
    const std::unique_ptr<charls_jpegls_decoder, DecoderDeleter> decoder(charls_jpegls_decoder_create());
    if (!decoder ||
        charls_jpegls_decoder_set_source_buffer(decoder.get(), data, header.size) != charls::jpegls_errc::success ||
        charls_jpegls_decoder_read_header(decoder.get()) != charls::jpegls_errc::success)
        return vesk::UndecodableFrame();
    // CharLS's own reading of the header agrees, and it will write the frame's
    // bytes exactly.
    charls_frame_info info{};
    charls_interleave_mode mode{};
    std::size_t destination = 0;
    const std::size_t bytes = layout.SampleBytes();
    if (charls_jpegls_decoder_get_frame_info(decoder.get(), &info) != charls::jpegls_errc::success ||
        charls_jpegls_decoder_get_interleave_mode(decoder.get(), &mode) != charls::jpegls_errc::success ||
        charls_jpegls_decoder_get_destination_size(decoder.get(), 0, &destination) != charls::jpegls_errc::success ||
        info.width != static_cast<std::uint32_t>(header.columns) ||
        info.height != static_cast<std::uint32_t>(header.rows) || info.component_count != header.components ||
        info.bits_per_sample != header.precision || static_cast<int>(mode) != header.interleave || destination != bytes)
        return vesk::UndecodableFrame();
    if (charls_jpegls_decoder_decode_to_buffer(decoder.get(), samples, bytes, 0) != charls::jpegls_errc::success)
        return vesk::UndecodableFrame();
    // CharLS gives colour by line or by sample one pixel after the other, by
    // plane as it was stored.
    if (layout.samples_per_pixel == 3 && mode == charls::interleave_mode::none) {
        std::vector<std::uint8_t> piece;
        InterleavePlanes(samples, static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.rows),
                         static_cast<std::size_t>(layout.bits_allocated / 8), piece);
    }
    return CResult();
}
