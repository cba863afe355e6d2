// The decoder of the compressed frames of a transfer syntax.
#pragma once

#include <string>

#include "image/frame_decoder.h"

// The transfer syntaxes whose frames are JPEG baseline or extended.
bool IsLossyJpegSyntax(const std::string& syntax);

// The decoder for frames of `syntax`, or none for a syntax that is not
// decoded. `stored_rgb`: the file says its colour samples are RGB, which
// matters to JPEG, whose colour frames are otherwise YCbCr.
const CFrameDecoder* FrameDecoderFor(const std::string& syntax, bool stored_rgb);
