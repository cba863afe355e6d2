// Reads a DICOM file record by record through a buffered C stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "vesk/dicom/tag_reader.h"

namespace vesk::detail {
struct FileTagReaderProbe;
}

class CFileTagReader : public CTagReader, private vesk::CByteSource {
public:
    // A deflated data set that inflates to more than this fails the parse.
    static constexpr std::size_t kMaxInflatedBytes = std::size_t{1} << 30;

    CFileTagReader() = default;
    ~CFileTagReader() override;
    CFileTagReader(const CFileTagReader&) = delete;
    CFileTagReader& operator=(const CFileTagReader&) = delete;

    // Opens a regular file for reading only and rewinds the reader's state.
    CResult Open(const char* path);
    CResult Close();
    CResult ReadNextTag(CTag** tag) override;
    // From the next Open on, values of more than `bytes` bytes outside group
    // 0002 that the file holds whole are left in it: their records point at
    // the open file instead (-1, the default: every value is read).
    void DeferValuesAbove(std::int64_t bytes) { defer_above = bytes; }

private:
    friend struct vesk::detail::FileTagReaderProbe;

    std::size_t Read(void* dst, std::size_t n) override;
    std::int64_t Remaining() const override;
    bool PlaceValue(CTag& record, std::int64_t length) override;

    CResult ReadStart();
    CResult ReadPrefix();
    CResult ReadElements();
    // Takes the transfer syntax that the record (0002,0010) names.
    void TakeTransferSyntax();
    // Where a deflated data set begins, inflates the rest of the file; the
    // elements are then read from the inflated bytes.
    CResult InflateAtDataSet();

    // What the next record is: the preamble, the prefix, or elements.
    enum class Stage : std::int32_t { Start = 0, PrefixNext = 1, Elements = 2 };
    Stage stage = Stage::Start;
    std::FILE* file = nullptr;
    // Always the stream's position: every read advances it, every seek sets
    // it. Past the start of an inflated data set, the position in the file
    // that the inflated bytes stand for.
    std::int64_t offset = 0;
    // Every header and value is read within this bound, the size the file
    // had when it was opened, so that a file that grows meanwhile is read as
    // it was.
    std::int64_t file_size = 0;
    // Whether file_size is the content's size: procfs and sysfs files
    // report a size that is not, and are read to their end.
    bool size_known = false;
    std::int64_t defer_above = -1;
    // Whether a transfer syntax has chosen the data set's encoding.
    bool syntax_taken = false;
    // The data set is deflated, and its first element has not been met yet.
    bool inflate_pending = false;
    std::shared_ptr<const vesk::CValueFile> value_file;
    // The inflated data set, once the file's deflated one has been met.
    std::unique_ptr<vesk::CByteSource> inflated;
};
