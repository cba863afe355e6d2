// The desktop's clipboard, for a picture or a line of text.
#pragma once

#include <string>

#include "platform/dc.h"

// Puts a 24-bit uncompressed bottom-up bitmap on the clipboard as an image;
// false when the clipboard cannot be had.
bool CopyDIBToClipboard(const BITMAPINFO& info, const void* bits);
// Puts UTF-8 text on the clipboard; false when the clipboard cannot be had.
bool CopyTextToClipboard(const std::string& text);
