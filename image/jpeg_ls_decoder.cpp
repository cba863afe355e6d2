#include "image/jpeg_ls_decoder.h"

#include <charls/charls.h>

#include <memory>
#include <vector>

namespace {

struct DecoderDeleter {
    void operator()(charls_jpegls_decoder* decoder) const { charls_jpegls_decoder_destroy(decoder); }
};

}  // namespace

CResult vesk::CJpegLsDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                               std::uint8_t* samples) const
{
    // A frame must end with its end-of-image marker (then at most the byte
    // that pads a fragment to an even length): CharLS spends seconds on a
    // scan that runs out of bytes before it fails.
    const std::size_t end = size > 0 && data[size - 1] == 0 ? size - 1 : size;
    if (end < 2 || data[end - 2] != 0xFF || data[end - 1] != 0xD9) return vesk::UndecodableFrame();
    const std::unique_ptr<charls_jpegls_decoder, DecoderDeleter> decoder(charls_jpegls_decoder_create());
    if (!decoder ||
        charls_jpegls_decoder_set_source_buffer(decoder.get(), data, size) != charls::jpegls_errc::success ||
        charls_jpegls_decoder_read_header(decoder.get()) != charls::jpegls_errc::success)
        return vesk::UndecodableFrame();
    charls_frame_info info{};
    charls_interleave_mode mode{};
    if (charls_jpegls_decoder_get_frame_info(decoder.get(), &info) != charls::jpegls_errc::success ||
        charls_jpegls_decoder_get_interleave_mode(decoder.get(), &mode) != charls::jpegls_errc::success)
        return vesk::UndecodableFrame();
    // Samples of up to 8 bits come as bytes, of up to 16 as little-endian words.
    const int width = info.bits_per_sample <= 8 ? 8 : 16;
    if (info.width != static_cast<std::uint32_t>(layout.columns) ||
        info.height != static_cast<std::uint32_t>(layout.rows) || info.component_count != layout.samples_per_pixel ||
        width != layout.bits_allocated || (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3))
        return vesk::UndecodableFrame();
    const std::size_t size_out = layout.SampleBytes();
    if (layout.samples_per_pixel == 1 || mode == charls::interleave_mode::sample) {
        if (charls_jpegls_decoder_decode_to_buffer(decoder.get(), samples, size_out, 0) != charls::jpegls_errc::success)
            return vesk::UndecodableFrame();
        return CResult();
    }
    // Colour by plane or by line: decoded apart, then interleaved by pixel.
    std::vector<std::uint8_t> decoded(size_out);
    if (charls_jpegls_decoder_decode_to_buffer(decoder.get(), decoded.data(), size_out, 0) !=
        charls::jpegls_errc::success)
        return vesk::UndecodableFrame();
    const std::size_t bytes = static_cast<std::size_t>(layout.bits_allocated / 8);
    const std::size_t columns = static_cast<std::size_t>(layout.columns);
    const std::size_t rows = static_cast<std::size_t>(layout.rows);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < columns; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t from =
                    mode == charls::interleave_mode::none ? (c * rows + y) * columns + x : (y * 3 + c) * columns + x;
                const std::size_t to = (y * columns + x) * 3 + c;
                for (std::size_t b = 0; b < bytes; ++b) samples[to * bytes + b] = decoded[from * bytes + b];
            }
        }
    }
    return CResult();
}
