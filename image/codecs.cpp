#include "vesk/image/codecs.h"

#include "vesk/image/frame_starts.h"
#include "vesk/image/htj2k_decoder.h"
#include "vesk/image/jpeg2000_decoder.h"
#include "vesk/image/jpeg_decoder.h"
#include "vesk/image/jpeg_extended_decoder.h"
#include "vesk/image/jpeg_lossless_decoder.h"
#include "vesk/image/jpeg_ls_decoder.h"
#include "vesk/image/jpegxl_decoder.h"
#include "vesk/image/rle_decoder.h"

namespace {

using vesk::CFrameDecoder;
using C = vesk::Compression;

// A codec with one decoder for every layout.
template <class Decoder>
const CFrameDecoder* Only(bool, int)
{
    static const Decoder decoder;
    return &decoder;
}

// Frames of 8 bits go to libjpeg-turbo, those in 16 (12 bits, mostly) to a
// decoder of our own; both take colour frames the file says are RGB as RGB.
const CFrameDecoder* Jpeg(bool stored_rgb, int bits_allocated)
{
    static const vesk::CJpegDecoder ycbcr(false);
    static const vesk::CJpegDecoder rgb(true);
    static const vesk::CJpegExtendedDecoder extended_ycbcr(false);
    static const vesk::CJpegExtendedDecoder extended_rgb(true);
    if (bits_allocated == 16) return stored_rgb ? &extended_rgb : &extended_ycbcr;
    return stored_rgb ? &rgb : &ycbcr;
}

// clang-format off
constexpr vesk::CCodec kCodecs[] = {
    {C::Rle,             Only<vesk::CRleDecoder>,           nullptr},
    {C::JpegBaseline,    Jpeg,                              vesk::OpensJpegFrame},
    {C::JpegExtended,    Jpeg,                              vesk::OpensJpegFrame},
    {C::JpegProgressive, Jpeg,                              vesk::OpensJpegFrame},
    {C::JpegLossless,    Only<vesk::CJpegLosslessDecoder>,  vesk::OpensJpegFrame},
    {C::JpegLs,          Only<vesk::CJpegLsDecoder>,        vesk::OpensJpegFrame},
    {C::Jpeg2000,        Only<vesk::CJpeg2000Decoder>,      vesk::OpensJpeg2000Frame},
    {C::Htj2k,           Only<vesk::CHtj2kDecoder>,         vesk::OpensJpeg2000Frame},
    {C::JpegXl,          Only<vesk::CJpegXlDecoder>,        vesk::OpensJpegXlFrame},
};
// clang-format on

}  // namespace

const vesk::CCodec* vesk::CodecOf(const TransferSyntax* syntax)
{
    if (!syntax) return nullptr;
    for (const CCodec& codec : kCodecs) {
        if (codec.compression == syntax->compression) return &codec;
    }
    return nullptr;
}
