// The codecs of encapsulated pixel data, one row a compression: the decoder
// of its frames and the test of the bytes that open one. Each decoder checks
// a frame's headers against the layout before its codec library reads them.
#pragma once

#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/dicom/transfer_syntax.h"
#include "vesk/image/frame_decoder.h"

namespace vesk {

struct CCodec {
    Compression compression;
    // The decoder of frames of `bits_allocated` whose colour the file says is
    // stored as RGB (`stored_rgb`), which matters to JPEG, whose colour frames
    // are otherwise YCbCr; none for frames the codec does not decode.
    const CFrameDecoder* (*decoder)(bool stored_rgb, int bits_allocated);
    // None for frames that open with no marker (RLE's open with a count).
    FrameStartTest opens_frame;
};

// The codec of `syntax`'s frames; none for native pixel data, for a
// compression no codec here decodes, and for none.
const CCodec* CodecOf(const TransferSyntax* syntax);

}  // namespace vesk
