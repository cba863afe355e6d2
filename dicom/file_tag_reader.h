// Reads a DICOM file record by record through a buffered C stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "dicom/tag_reader.h"

class CFileTagReader : public CTagReader, private CByteSource {
public:
    CFileTagReader() = default;
    ~CFileTagReader() override;
    CFileTagReader(const CFileTagReader&) = delete;
    CFileTagReader& operator=(const CFileTagReader&) = delete;

    // Opens a regular file for reading only and rewinds the reader's state.
    CResult Open(const char* path);
    CResult Close();
    CResult ReadNextTag(CTag** tag) override;
    bool IsExplicitVR() const override { return explicit_vr != 0 && !InImplicitContent(); }
    // From the next Open on, values of more than `bytes` bytes outside group
    // 0002 that the file holds whole are left in it: their records point at
    // the open file instead (-1, the default: every value is read).
    void DeferValuesAbove(std::int64_t bytes) { defer_above = bytes; }

protected:
    // Only for tests of the reader's own guard against a corrupted stage.
    void SetStage(std::int32_t value) { stage = static_cast<Stage>(value); }

private:
    std::size_t Read(void* dst, std::size_t n) override;
    std::int64_t Remaining() const override;
    bool PlaceValue(CTag& record, std::int64_t length) override;

    CResult ReadStart();
    CResult ReadPrefix();
    CResult ReadElements();

    // What the next record is: the preamble, the prefix, or elements.
    enum class Stage : std::int32_t { Start = 0, PrefixNext = 1, Elements = 2 };
    Stage stage = Stage::Start;
    std::FILE* file = nullptr;
    // Always the stream's position: every read advances it, every seek sets it.
    std::int64_t offset = 0;
    std::int32_t explicit_vr = 1;
    std::int64_t file_size = 0;
    // Whether file_size is the content's size: procfs and sysfs files
    // report a size that is not.
    bool size_known = false;
    std::int64_t defer_above = -1;
    std::shared_ptr<const CValueFile> value_file;
};
