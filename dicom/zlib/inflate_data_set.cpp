#include "vesk/dicom/zlib/inflate_data_set.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vesk/dicom/messages.h"

namespace vesk::detail {

namespace {

constexpr std::size_t kInputStep = 256 * 1024;
// Output is asked of zlib in steps this large at most, so that the limit is
// checked as the bytes arrive.
constexpr std::size_t kOutputStep = 4 << 20;

CResult Failure(const std::string& why, const z_stream& stream)
{
    CResult result = CResult::Failure(CResult::kFailure, vesk::text::kInflateFailed);
    const std::string detail = "Deflated Explicit VR Little Endian data set: " + why + " after " +
                               std::to_string(stream.total_in) + " bytes read and " + std::to_string(stream.total_out) +
                               " inflated";
    result.AddMessage(detail.c_str());
    return result;
}

// zlib's stream state, ended on every way out.
struct Inflater {
    z_stream stream{};
    bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    ~Inflater()
    {
        if (ready) inflateEnd(&stream);
    }
};

}  // namespace

CResult InflateDataSet(std::FILE* in, std::int64_t available, std::size_t limit, MappedBytes& out)
{
    Inflater inflater;
    z_stream& stream = inflater.stream;
    if (!inflater.ready) return Failure("zlib could not start", stream);
    std::vector<unsigned char> input(kInputStep);
    bool input_ended = false;
    for (;;) {
        if (stream.avail_in == 0 && !input_ended) {
            std::size_t want = input.size();
            if (available >= 0) want = static_cast<std::size_t>(std::min<std::int64_t>(available, kInputStep));
            const std::size_t got = want ? std::fread(input.data(), 1, want, in) : 0;
            if (available >= 0) available -= static_cast<std::int64_t>(got);
            input_ended = got == 0;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        // One byte of room past the limit tells a stream that would exceed it.
        const std::size_t allowed = limit + 1 - out.size();
        if (!out.Reserve(std::min(kOutputStep, allowed))) return Failure("no memory for the inflated bytes", stream);
        const std::size_t room = std::min({out.room(), allowed, kOutputStep});
        stream.next_out = out.data() + out.size();
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        out.Commit(room - stream.avail_out);
        if (out.size() > limit) return Failure("it inflates to more than " + std::to_string(limit) + " bytes", stream);
        if (status == Z_STREAM_END) return CResult();
        if (status == Z_BUF_ERROR && input_ended) return Failure("the stream ends before its last block", stream);
        if (status != Z_OK && status != Z_BUF_ERROR)
            return Failure(std::string("the stream is corrupt (") + (stream.msg ? stream.msg : "zlib error") + ")",
                           stream);
    }
}

}  // namespace vesk::detail
