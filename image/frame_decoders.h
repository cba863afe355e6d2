// The decoder of the compressed frames of a transfer syntax.
#pragma once

#include "dicom/transfer_syntax.h"
#include "image/frame_decoder.h"

namespace vesk {

// The decoder for frames of `syntax`, or none for a syntax whose frames are
// not decoded (and for none). `stored_rgb`: the file says its colour samples
// are RGB, which matters to JPEG, whose colour frames are otherwise YCbCr.
// `bits_allocated`: JPEG baseline and extended frames of 8 bits go to
// libjpeg-turbo, those in 16 (12 bits, mostly) to a decoder of our own.
const CFrameDecoder* FrameDecoderFor(const vesk::TransferSyntax* syntax, bool stored_rgb, int bits_allocated);

}  // namespace vesk
