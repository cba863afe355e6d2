// The regular files below a folder, for a scan to read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

struct FolderFiles {
    std::vector<std::string> files;  // in the order the walk met them
    std::size_t unreadable = 0;      // folders that could not be listed
};

// Every regular file below `folder`, through every level. Symbolic links
// are followed, each folder listed once however many links lead to it, so
// that a loop ends; devices, pipes and sockets are left out.
FolderFiles ListFolderFiles(const std::string& folder);

}  // namespace vesk
