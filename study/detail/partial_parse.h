// A parse of the start of a file only: up to the first record a test picks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vesk/dicom/file_tag_reader.h"
#include "vesk/dicom/perser.h"

namespace vesk::detail {

class CPartialParse {
public:
    // Whether a record (of any kind) ends the parse; it is left out of the
    // tree.
    using Stop = std::function<bool(const CTag& record)>;

    // Parses the file at `path` until `stop` accepts a record or the data
    // ends, values larger than CDicomFile's left in the file, broken values
    // dropped quietly; the file is closed again before this returns.
    CResult Parse(const std::string& path, Stop stop);

    const CElement& Root() const { return *perser_.GetRoot(); }
    // Whether a record stopped the parse, and that record's length (-1:
    // undefined) and where its value begins.
    bool Stopped() const { return reader_.stopped; }
    std::int64_t StopLength() const { return reader_.length; }
    std::int64_t StopOffset() const { return reader_.offset; }

private:
    // Ends the data set at the first record `stop` accepts.
    struct CUntilReader : public CTagReader {
        CResult ReadNextTag(CTag** tag) override;

        CTagReader* source = nullptr;
        Stop stop;
        bool stopped = false;
        std::int64_t length = 0;
        std::int64_t offset = 0;
    };

    CFileTagReader file_;
    CUntilReader reader_;
    CPerser perser_;
};

}  // namespace vesk::detail
