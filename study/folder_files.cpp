#include "vesk/study/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

namespace vesk {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// The entries of the folder at `path` (its descriptor `fd`, which this
// closes), pushed on `pending` when they are folders not yet seen.
void ListOne(int fd, const std::string& path, std::set<FileId>& seen, std::vector<std::string>& pending,
             FolderFiles& found)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        ++found.unreadable;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // fstatat follows a link to what it names; a broken link is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) continue;
        const std::string child = path + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            if (seen.insert({info.st_dev, info.st_ino}).second) pending.push_back(child);
        } else if (S_ISREG(info.st_mode)) {
            found.files.push_back(child);
        }
    }
    ::closedir(dir);
}

}  // namespace

FolderFiles ListFolderFiles(const std::string& folder)
{
    FolderFiles found;
    std::set<FileId> seen;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ++found.unreadable;
        return found;
    }
    seen.insert({info.st_dev, info.st_ino});
    // An explicit stack of folders to list: a deep tree needs no deep recursion.
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            ++found.unreadable;
            continue;
        }
        ListOne(fd, path, seen, pending, found);
    }
    return found;
}

}  // namespace vesk
