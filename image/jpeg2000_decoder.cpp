#include "image/jpeg2000_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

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

// A JP2 file starts with its signature box; a codestream with SOC, SIZ.
bool IsJp2(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kSignature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

}  // namespace

CResult vesk::CJpeg2000Decoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                 std::uint8_t* samples) const
{
    if (size < 2 || (layout.bits_allocated != 8 && layout.bits_allocated != 16) ||
        (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3))
        return vesk::UndecodableFrame();
    const std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(IsJp2(data, size) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) return vesk::UndecodableFrame();
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict: a codestream cut short fails instead of giving a blurred or
    // partly empty picture.
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return vesk::UndecodableFrame();
    // Code blocks are decoded on every core, which pays for starting the
    // threads from 256 x 256 pixels on.
    if (static_cast<std::int64_t>(layout.columns) * layout.rows >= 256 * 256)
        opj_codec_set_threads(codec.get(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));

    MemoryInput input{data, size};
    const std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) return vesk::UndecodableFrame();
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), Read);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);

    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) {
        opj_image_destroy(header);
        return vesk::UndecodableFrame();
    }
    const std::unique_ptr<opj_image_t, ImageDeleter> image(header);
    // The header must describe this frame before anything is decoded, so a
    // hostile header cannot make the decoder allocate more than the frame.
    const std::uint32_t columns = static_cast<std::uint32_t>(layout.columns);
    const std::uint32_t rows = static_cast<std::uint32_t>(layout.rows);
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->x1 - image->x0 != columns ||
        image->y1 - image->y0 != rows || image->numcomps != static_cast<std::uint32_t>(layout.samples_per_pixel))
        return vesk::UndecodableFrame();
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1 || comp.prec < 1 ||
            comp.prec > static_cast<std::uint32_t>(layout.bits_allocated))
            return vesk::UndecodableFrame();
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return vesk::UndecodableFrame();

    const std::size_t pixels = static_cast<std::size_t>(columns) * rows;
    const std::size_t count = static_cast<std::size_t>(layout.samples_per_pixel);
    const bool wide = layout.bits_allocated == 16;
    for (std::size_t c = 0; c < count; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w != columns || comp.h != rows) return vesk::UndecodableFrame();
        // Signed samples are written as two's complement at the stored width.
        const OPJ_INT32* from = comp.data;
        if (wide) {
            for (std::size_t i = 0; i < pixels; ++i) {
                const auto v = static_cast<std::uint16_t>(from[i]);
                samples[(i * count + c) * 2] = static_cast<std::uint8_t>(v);
                samples[(i * count + c) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        } else {
            for (std::size_t i = 0; i < pixels; ++i) samples[i * count + c] = static_cast<std::uint8_t>(from[i]);
        }
    }
    return CResult();
}
