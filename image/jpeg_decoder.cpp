#include "image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the decoder, where nothing with a destructor is in scope.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1);
}

void NoMessage(j_common_ptr)
{
}

// Decodes into `samples`; false for data that does not give the frame.
bool DecodeFrame(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout, bool stored_rgb,
                 std::uint8_t* samples)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = NoMessage;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        info.image_width != static_cast<JDIMENSION>(layout.columns) ||
        info.image_height != static_cast<JDIMENSION>(layout.rows) || info.num_components != layout.samples_per_pixel ||
        info.data_precision != 8) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (layout.samples_per_pixel == 3) {
        if (stored_rgb) info.jpeg_color_space = JCS_RGB;
        info.out_color_space = JCS_RGB;
    } else {
        info.out_color_space = JCS_GRAYSCALE;
    }
    jpeg_start_decompress(&info);
    const std::size_t row_bytes =
        static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.samples_per_pixel);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples + row_bytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // A warning is damaged data the library papered over (a frame cut
    // short comes out padded with grey): not the file's picture.
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

}  // namespace

CResult vesk::CJpegDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                             std::uint8_t* samples) const
{
    if (layout.bits_allocated != 8 || (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3) ||
        !DecodeFrame(data, size, layout, stored_rgb_, samples))
        return vesk::UndecodableFrame();
    return CResult();
}
