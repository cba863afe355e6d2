// The desktop's clipboard, for a picture.
#pragma once

#include "platform/dc.h"

// Puts a 24-bit uncompressed bottom-up bitmap on the clipboard as an image;
// false when the clipboard cannot be had.
bool CopyDIBToClipboard(const BITMAPINFO& info, const void* bits);
