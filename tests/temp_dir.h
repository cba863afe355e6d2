// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "tools/dicom_writer.h"

namespace vesk::test {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the writer's bytes to a file of that name in the folder.
    std::string Write(const std::string& name, const DicomWriter& writer) const
    {
        const std::string file = (path_ / name).string();
        writer.WriteFile(file);
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace vesk::test
