#include "vesk/image/jpeg_decoder.h"

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg decodes every scan over all the blocks of its components, however
// few bytes the scan holds (a progressive scan skips 32767 blocks in two
// bytes), so that a frame of many such scans costs their count times the
// frame: 1000 of them over 4096 x 4096 grey take 4 s. Encoders send each
// component in a few scans (libjpeg's progression has the luma in 6, each
// chroma in 4; no encoder in use sends more than a dozen), so that a frame
// whose scans go over its blocks more than this many times in all is taken
// for hostile, and refused before the scan that goes beyond.
constexpr std::uint64_t kPassesOverTheBlocks = 32;

// What libjpeg may hold for a frame beyond the frame's own samples and, for
// a progressive or multi-scan frame, its coefficients; a frame that needs
// more is refused before its buffers are allocated.
constexpr std::uint64_t kMemoryMargin = 64u << 20;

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

// A warning is damaged data that the library would paper over (a frame cut
// short comes out padded with grey): not the file's picture, and refused at
// once, before the rest of the damaged data is decoded. Trace messages (of
// level 0 and up) are nothing.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0) ErrorExit(info);
}

// The scans' passes over the blocks, counted as each scan begins: libjpeg
// calls the monitor before each step of input (a row of blocks, a marker).
struct ScanCount {
    jpeg_progress_mgr base;
    int scan = 0;  // the last scan counted
    std::uint64_t blocks = 0;
};

std::uint64_t Blocks(const jpeg_component_info& component)
{
    return static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
}

void CountScans(j_common_ptr common)
{
    const auto info = reinterpret_cast<j_decompress_ptr>(common);
    auto* count = reinterpret_cast<ScanCount*>(info->progress);
    if (info->input_scan_number == count->scan) return;
    count->scan = info->input_scan_number;
    std::uint64_t frame = 0;
    for (int i = 0; i < info->num_components; ++i) frame += Blocks(info->comp_info[i]);
    for (int i = 0; i < info->comps_in_scan; ++i) count->blocks += Blocks(*info->cur_comp_info[i]);
    if (count->blocks > kPassesOverTheBlocks * frame) ErrorExit(common);
}

// libjpeg's cap for a frame of `frame_bytes` samples whose coefficients
// take `coefficients` bytes.
long MemoryCap(std::uint64_t frame_bytes, std::uint64_t coefficients)
{
    const std::uint64_t cap = frame_bytes + coefficients + kMemoryMargin;
    return cap < static_cast<std::uint64_t>(LONG_MAX) ? static_cast<long>(cap) : LONG_MAX;
}

// Whether the header that libjpeg read is a frame of `layout`, and Huffman
// coded: no transfer syntax read here codes with arithmetic, whose decoder
// spends more on each block of an empty scan.
bool FitsLayout(const jpeg_decompress_struct& info, const vesk::CFrameLayout& layout)
{
    return !info.arith_code && info.image_width == static_cast<JDIMENSION>(layout.columns) &&
           info.image_height == static_cast<JDIMENSION>(layout.rows) &&
           info.num_components == layout.samples_per_pixel && info.data_precision == 8;
}

// Decodes into `samples`; false for data that does not give the frame.
bool DecodeFrame(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout, bool stored_rgb,
                 std::uint8_t* samples)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    ScanCount scans{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    scans.base.progress_monitor = CountScans;
    info.progress = &scans.base;
    info.mem->max_memory_to_use = MemoryCap(layout.SampleBytes(), 0);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !FitsLayout(info, layout)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A frame of several scans is decoded from its coefficients, held whole:
    // 2 bytes a sample of every component's blocks.
    std::uint64_t coefficients = 0;
    if (jpeg_has_multiple_scans(&info)) {
        for (int i = 0; i < info.num_components; ++i)
            coefficients += Blocks(info.comp_info[i]) * DCTSIZE2 * sizeof(JCOEF);
    }
    info.mem->max_memory_to_use = MemoryCap(layout.SampleBytes(), coefficients);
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
    jpeg_destroy_decompress(&info);
    return true;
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
