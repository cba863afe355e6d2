#include "image/frame_decoders.h"

#include "image/jpeg2000_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_lossless_decoder.h"
#include "image/jpeg_ls_decoder.h"
#include "image/rle_decoder.h"

bool IsLossyJpegSyntax(const std::string& syntax)
{
    return syntax == "1.2.840.10008.1.2.4.50" || syntax == "1.2.840.10008.1.2.4.51";
}

const CFrameDecoder* FrameDecoderFor(const std::string& syntax, bool stored_rgb)
{
    static const CRleDecoder rle;
    static const CJpegDecoder jpeg_ycbcr(false);
    static const CJpegDecoder jpeg_rgb(true);
    static const CJpegLosslessDecoder jpeg_lossless;
    static const CJpegLsDecoder jpeg_ls;
    static const CJpeg2000Decoder jpeg2000;
    if (syntax == "1.2.840.10008.1.2.5") return &rle;
    if (IsLossyJpegSyntax(syntax)) return stored_rgb ? &jpeg_rgb : &jpeg_ycbcr;
    if (syntax == "1.2.840.10008.1.2.4.57" || syntax == "1.2.840.10008.1.2.4.70") return &jpeg_lossless;
    if (syntax == "1.2.840.10008.1.2.4.80" || syntax == "1.2.840.10008.1.2.4.81") return &jpeg_ls;
    if (syntax == "1.2.840.10008.1.2.4.90" || syntax == "1.2.840.10008.1.2.4.91") return &jpeg2000;
    return nullptr;
}
