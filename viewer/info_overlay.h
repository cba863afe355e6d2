// The information the view draws in its corners over the picture (View >
// Information), as lines of UTF-8 text: the file's, gathered once a file is
// open, and the view's, whenever its frame, window or zoom changes.
#pragma once

#include <string>
#include <vector>

class CElement;

namespace vesk {

// From the top level of the data set, its texts decoded by its character
// set. An element that is missing or empty leaves its part out, and a line
// with no part left is left out.
struct FileInfo {
    // Top left: the patient's name, ID, birth date and sex.
    std::vector<std::string> patient;
    // Top right: the study's date and time, its description, the
    // institution.
    std::vector<std::string> study;
    // Bottom left: the modality, the series' number and description, the
    // instance number, the slice's location and thickness.
    std::vector<std::string> image;
};
FileInfo GatherFileInfo(const CElement& root);

// Bottom right: the window as the status bar shows it, the zoom in percent,
// and for more than one frame "ﾌﾚｰﾑ n/N" with `shown` counted from 0.
std::vector<std::string> ViewInfo(const std::string& window, int zoom_percent, int shown, int frames);

}  // namespace vesk
