// Inflating a deflated data set, with zlib; the rest of the library does not
// need zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vesk/dicom/detail/mapped_bytes.h"
#include "vesk/dicom/result.h"

namespace vesk::detail {

// Inflates the raw deflate stream (RFC 1951) that `in` holds from its
// position on into `out`, reading at most `available` bytes of it (-1: to
// the end). Memory grows with the bytes inflated. Fails with code 4, the
// text that the data set cannot be inflated and a detail saying why, for a
// stream that is corrupt, that ends before its last block, or that would
// inflate to more than `limit` bytes.
CResult InflateDataSet(std::FILE* in, std::int64_t available, std::size_t limit, MappedBytes& out);

}  // namespace vesk::detail
