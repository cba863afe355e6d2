#include "image/frame_decoders.h"

#include "image/jpeg2000_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_extended_decoder.h"
#include "image/jpeg_lossless_decoder.h"
#include "image/jpeg_ls_decoder.h"
#include "image/rle_decoder.h"

using vesk::Compression;

const vesk::CFrameDecoder* vesk::FrameDecoderFor(const vesk::TransferSyntax* syntax, bool stored_rgb,
                                                 int bits_allocated)
{
    static const vesk::CRleDecoder rle;
    static const vesk::CJpegDecoder jpeg_ycbcr(false);
    static const vesk::CJpegDecoder jpeg_rgb(true);
    static const vesk::CJpegExtendedDecoder jpeg_extended;
    static const vesk::CJpegLosslessDecoder jpeg_lossless;
    static const vesk::CJpegLsDecoder jpeg_ls;
    static const vesk::CJpeg2000Decoder jpeg2000;
    if (!syntax) return nullptr;
    switch (syntax->compression) {
    case Compression::Rle: return &rle;
    case Compression::JpegBaseline:
    case Compression::JpegExtended:
    case Compression::JpegProgressive:
        if (bits_allocated == 16) return &jpeg_extended;
        return stored_rgb ? &jpeg_rgb : &jpeg_ycbcr;
    case Compression::JpegLossless: return &jpeg_lossless;
    case Compression::JpegLs: return &jpeg_ls;
    case Compression::Jpeg2000: return &jpeg2000;
    default: return nullptr;
    }
}
