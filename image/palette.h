// The red, green and blue lookup tables of a PALETTE COLOR image, and the
// colour of each index through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/dicom/element.h"
#include "vesk/dicom/result.h"

namespace vesk {

class CPalette {
public:
    // Reads the three tables of `root`: each descriptor (entry count, 0
    // meaning 65536, first mapped index, bits per entry) and its data.
    // Fails for tables that are missing or shorter than they say, and, with
    // a text of its own, for segmented tables.
    CResult Read(const CElement* root);

    // `pixels` indexes of `index_bytes` bytes (1 or 2, little endian) as
    // 8-bit RGB by pixel. An index below the first mapped one takes the
    // first entry, one above the last the last; 16-bit entries give their
    // high byte.
    void Apply(const std::uint8_t* indexes, std::size_t pixels, int index_bytes, std::uint8_t* rgb) const;

private:
    struct Table {
        std::int32_t first = 0;
        std::vector<std::uint8_t> entries;  // 8-bit colour values
    };
    Table tables_[3];
};

}  // namespace vesk
