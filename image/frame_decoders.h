// The decoder of the compressed frames of a transfer syntax.
#pragma once

#include "dicom/transfer_syntax.h"
#include "image/frame_decoder.h"

namespace vesk {

// The transfer syntaxes whose frames are JPEG baseline, extended or
// progressive.
bool IsLossyJpegSyntax(const vesk::TransferSyntax* syntax);

// The decoder for frames of `syntax`, or none for a syntax whose frames are
// not decoded (and for none). `stored_rgb`: the file says its colour samples
// are RGB, which matters to JPEG, whose colour frames are otherwise YCbCr.
const CFrameDecoder* FrameDecoderFor(const vesk::TransferSyntax* syntax, bool stored_rgb);

}  // namespace vesk
