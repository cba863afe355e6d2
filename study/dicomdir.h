// The image files a DICOMDIR names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

struct DicomdirFiles {
    bool is_dicomdir = false;        // the file is a DICOMDIR at all
    std::vector<std::string> files;  // in the order of its records
    std::size_t missing = 0;         // records naming a file that is not there
};

// Reads the Directory Record Sequence (0004,1220) of the file at `path` in
// sequence order; each record's Referenced File ID (0004,1500) is a path
// below the DICOMDIR's folder, its components matched without regard to
// case, as CDs write them in capitals. A component that would leave the
// folder ("..", or one holding a slash) makes the record missing.
DicomdirFiles ReadDicomdir(const std::string& path);

// Whether the file at `path` says it is a DICOMDIR by its Media Storage SOP
// Class UID (0002,0002); only its file meta information is read, so that
// asking costs little for an image file however large.
bool IsDicomdirFile(const std::string& path);

}  // namespace vesk
