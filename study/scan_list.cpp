#include "vesk/study/scan_list.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "vesk/study/dicomdir.h"
#include "vesk/study/folder_files.h"

namespace vesk {

ScanList ListScanFiles(const std::vector<std::string>& paths)
{
    ScanList list;
    std::set<std::pair<dev_t, ino_t>> seen;
    const auto add = [&](const std::string& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            ++list.missing;
            return;
        }
        if (seen.insert({info.st_dev, info.st_ino}).second) list.files.push_back(file);
    };
    for (const std::string& path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            FolderFiles folder = ListFolderFiles(path);
            list.missing += folder.unreadable;
            for (const std::string& file : folder.files) add(file);
            continue;
        }
        const DicomdirFiles dicomdir = ReadDicomdir(path);
        if (!dicomdir.is_dicomdir) {
            add(path);
            continue;
        }
        list.missing += dicomdir.missing;
        for (const std::string& file : dicomdir.files) add(file);
    }
    return list;
}

}  // namespace vesk
