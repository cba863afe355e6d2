// Loading the image of a file into the program's one display image.
#pragma once

#include <cstdint>
#include <string>

#include "vesk/dicom/result.h"
#include "vesk/image/dib_bits_converter.h"

// Parses the file and fills the display image from the top level of its data
// set. Every problem is shown in a message box and leaves no image loaded.
void LoadImageFile(const char* path);
// The same for a data set already parsed, whose tree outlives the display
// image's use of it; only the pixel bytes of the first frame are read.
class CElement;
void LoadImageFromTree(const CElement* root);

// The display image when the last load succeeded, otherwise none.
CDIBitsConverter* GetLoadedImage();

// What the loaded file says of its image, or none.
namespace vesk {
struct ImageDescription;
class CPixelSource;
}  // namespace vesk
const vesk::ImageDescription* GetImageDescription();
// The loaded file's image and frames, or none.
const vesk::CPixelSource* GetLoadedPixels();
// The data set of the file the last LoadImageFile read, whether or not its
// image could be shown; none when the file could not be read whole. It
// lives until the next LoadImageFile.
const CElement* GetFileTree();

// A palette image's stored index at (column, row) of the shown frame, or -1
// for other images.
std::int32_t GetPaletteIndex(int column, int row);

// The frames of the loaded file (0 when none is loaded), and which of them
// the display image holds, from 0.
int GetFrameCount();
int GetShownFrame();
// Puts frame `index` into the display image, keeping its window and
// inversion; false for an index outside the frames. A frame that cannot be
// read or decoded says so in a message box, the first time only, and leaves
// no image loaded until another frame is shown.
bool ShowFrame(int index);

// An image of a study: frame `frame` of the file at `path`, which is read
// first unless it is the file loaded, in the display image, whose window is
// the caller's to set. The frame is taken from `cache` where it holds it,
// and put there once read. Problems are returned, not said, and leave no
// image loaded.
namespace vesk {
class CFrameCache;
}
CResult ShowFileFrame(const std::string& path, int frame, vesk::CFrameCache* cache);

// No image and no file loaded, as before the first load.
void UnloadImage();
