#include "dump/dump_element_list.h"

#include <algorithm>
#include <cstring>

#include "vesk/dicom/tag.h"

namespace {

// The two lower-case hexadecimal digits of every byte.
struct HexPairs {
    char digits[256][2];
    constexpr HexPairs() : digits()
    {
        constexpr char kHex[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            digits[i][0] = kHex[i >> 4];
            digits[i][1] = kHex[i & 0xF];
        }
    }
};
constexpr HexPairs kHexPairs;

char* PutHex2(char* p, unsigned byte)
{
    std::memcpy(p, kHexPairs.digits[byte & 0xFF], 2);
    return p + 2;
}

char* PutHex4(char* p, unsigned value)
{
    return PutHex2(PutHex2(p, value >> 8), value);
}

// Lines gathered into blocks, so that the stream is called once per block
// instead of once per line.
class LineBuffer {
public:
    static constexpr std::size_t kLineMax = 80;

    explicit LineBuffer(std::FILE* out) : out_(out) {}
    ~LineBuffer() { Flush(); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Room for one line of at most kLineMax bytes; Commit says where it ends.
    char* Line()
    {
        if (used_ + kLineMax > sizeof block_) Flush();
        return block_ + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - block_); }

private:
    void Flush()
    {
        if (used_) std::fwrite(block_, 1, used_, out_);
        used_ = 0;
    }

    std::FILE* out_;
    std::size_t used_ = 0;
    char block_[1 << 16];
};

// The length as "%8lld" prints it: right-aligned in eight places, wider when
// it needs more (up to 4294967294); -1 for undefined.
char* PutLength(char* p, std::int64_t value)
{
    char text[24];
    char* const end = text + sizeof text;
    char* q = end;
    std::uint64_t magnitude = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--q = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--q = '-';
    const auto n = static_cast<std::size_t>(end - q);
    if (n < 8) {
        std::memset(p, ' ', 8 - n);
        p += 8 - n;
    }
    std::memcpy(p, q, n);
    return p + n;
}

// One line: "(%04x,%04x) [%s] %8lld " and up to eight "%02x " bytes, formatted
// by hand since printf's parsing would be most of a dump's time. Only the
// bytes printed are read, so a value still in the file stays there; when the
// file no longer holds them nothing is printed.
CResult DumpElement(const CElement& e, LineBuffer& out)
{
    std::uint8_t value[8];
    const auto shown = static_cast<std::size_t>(std::clamp<std::int64_t>(e.GetLength(), 0, 8));
    CResult result = e.CopyValue(0, value, shown);
    if (result.IsError()) return result;

    char* p = out.Line();
    *p++ = '(';
    p = PutHex4(p, e.GetGroup());
    *p++ = ',';
    p = PutHex4(p, e.GetElement());
    *p++ = ')';
    *p++ = ' ';
    *p++ = '[';
    const char* vr = vesk::VRToChars(e.GetVR());
    *p++ = vr[0];
    *p++ = vr[1];
    *p++ = ']';
    *p++ = ' ';
    p = PutLength(p, e.GetLength());
    *p++ = ' ';
    for (std::size_t i = 0; i < shown; ++i) {
        p = PutHex2(p, value[i]);
        *p++ = ' ';
    }
    *p++ = '\n';
    out.Commit(p);
    return result;
}

CResult DumpList(const CElement* node, LineBuffer& out)
{
    CResult result;
    for (; node; node = node->GetNext()) {
        if (node->GetKind() == NodeKind::HeadNode) continue;
        if (node->GetKind() == NodeKind::EndNode) break;
        result = DumpElement(*node, out);
        // The builder bounds the nesting depth, so this recursion is bounded.
        for (int i = 0; result.IsSuccess() && i < node->GetSequenceCount(); ++i)
            result = DumpList(node->zGetSequence(i), out);
        if (result.IsError()) break;
    }
    return result;
}

}  // namespace

CResult DumpElementList(const CElement* node, std::FILE* out)
{
    LineBuffer lines(out);
    return DumpList(node, lines);
}
