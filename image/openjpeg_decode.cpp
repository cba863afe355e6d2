#include "vesk/image/openjpeg_decode.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "vesk/image/cpu_count.h"

namespace {

// The frame's bytes as an OpenJPEG input stream.
struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    const std::size_t n = std::min(bytes, in->size - in->at);
    if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (bytes < 0)
        bytes = -std::min<OPJ_OFF_T>(-bytes, static_cast<OPJ_OFF_T>(in->at));
    else
        bytes = std::min<OPJ_OFF_T>(bytes, static_cast<OPJ_OFF_T>(in->size - in->at));
    in->at = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(in->at) + bytes);
    return bytes;
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (to < 0 || static_cast<std::size_t>(to) > in->size) return OPJ_FALSE;
    in->at = static_cast<std::size_t>(to);
    return OPJ_TRUE;
}

// The library's messages are not ours to print; a failure is reported by
// the call that fails.
void Quiet(const char*, void*)
{
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Where each pixel of a line finds its sample in a component of `step`
// times fewer samples along it, `first` being the component's first on the
// reference grid: the sample whose area holds the pixel, the nearest one for
// a pixel before or after them all.
std::vector<std::uint32_t> SampleIndex(std::uint32_t origin, std::uint32_t pixels, std::uint32_t step,
                                       std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> index(pixels);
    for (std::uint32_t i = 0; i < pixels; ++i) {
        const std::uint64_t at = std::max<std::uint64_t>((std::uint64_t{origin} + i) / step, first) - first;
        index[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(at, count - 1));
    }
    return index;
}

}  // namespace

unsigned vesk::OpenJpegThreads(const CJpeg2000Frame& frame)
{
    // A tile's code blocks are decoded on every core, which pays for waking
    // the threads for each tile from 256 x 256 pixels on; for many small
    // tiles it costs many times the decoding.
    return frame.tile_pixels >= 256 * 256 ? UsableCpuCount() : 1;
}

bool vesk::DecodeWithOpenJpeg(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                              const CJpeg2000Frame& frame, std::uint8_t* samples)
{
    const std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(frame.format == Jpeg2000Format::kJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) return false;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict: a codestream cut short fails instead of giving a blurred or
    // partly empty picture.
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return false;
    const unsigned threads = OpenJpegThreads(frame);
    if (threads > 1) opj_codec_set_threads(codec.get(), static_cast<int>(threads));

    MemoryInput input{data, size};
    const std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) return false;
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), Read);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);

    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) {
        opj_image_destroy(header);
        return false;
    }
    const std::unique_ptr<opj_image_t, ImageDeleter> image(header);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return false;

    const std::uint32_t columns = static_cast<std::uint32_t>(layout.columns);
    const std::uint32_t rows = static_cast<std::uint32_t>(layout.rows);
    const std::size_t count = static_cast<std::size_t>(layout.samples_per_pixel);
    if (image->numcomps != count) return false;
    const bool wide = layout.bits_allocated == 16;
    for (std::size_t c = 0; c < count; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0) return false;
        // A subsampled component's samples are repeated over the pixels
        // they cover.
        const std::vector<std::uint32_t> across = SampleIndex(image->x0, columns, comp.dx, comp.x0, comp.w);
        const std::vector<std::uint32_t> down = SampleIndex(image->y0, rows, comp.dy, comp.y0, comp.h);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const OPJ_INT32* line = comp.data + static_cast<std::size_t>(down[y]) * comp.w;
            std::uint8_t* out = samples + static_cast<std::size_t>(y) * columns * count * (wide ? 2 : 1);
            // Signed samples are written as two's complement at the stored
            // width.
            if (wide) {
                for (std::uint32_t x = 0; x < columns; ++x) {
                    const auto v = static_cast<std::uint16_t>(line[across[x]]);
                    out[(x * count + c) * 2] = static_cast<std::uint8_t>(v);
                    out[(x * count + c) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                }
            } else {
                for (std::uint32_t x = 0; x < columns; ++x)
                    out[x * count + c] = static_cast<std::uint8_t>(line[across[x]]);
            }
        }
    }
    return true;
}
