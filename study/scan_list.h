// What a scan reads: the files that folders, DICOMDIRs and file names name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

struct ScanList {
    std::vector<std::string> files;
    // Folders that could not be listed and DICOMDIR records whose file is
    // not there.
    std::size_t missing = 0;
};

// Each path in turn: a folder gives every file below it; a DICOMDIR (by
// its content, whatever its name) the files its records name; any other
// file itself. A file named twice is listed once.
ScanList ListScanFiles(const std::vector<std::string>& paths);

}  // namespace vesk
