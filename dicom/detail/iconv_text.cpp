#include "vesk/dicom/detail/iconv_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

#include "vesk/dicom/detail/utf8.h"

namespace vesk::detail {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// A descriptor per call: opening one costs a fraction of a microsecond, and
// nothing is shared between threads.
class ToUtf8 {
public:
    explicit ToUtf8(const std::string& charset) : cd_(iconv_open("UTF-8", charset.c_str())) {}
    ~ToUtf8()
    {
        if (cd_ != kNone) iconv_close(cd_);
    }
    ToUtf8(const ToUtf8&) = delete;
    ToUtf8& operator=(const ToUtf8&) = delete;

    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

bool IconvDecodes(const std::string& charset)
{
    return ToUtf8(charset).get() != kNone;
}

void AppendThroughIconv(std::string& out, std::string_view bytes, const std::string& charset)
{
    const ToUtf8 converter(charset);
    if (converter.get() == kNone) {
        for (std::size_t i = 0; i < bytes.size(); ++i) AppendReplacement(out);
        return;
    }
    // iconv takes a non-const input pointer but only reads through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[1024];
    for (;;) {
        char* at = buffer;
        std::size_t room = sizeof buffer;
        // With no input left, this writes what returns a stateful set to its
        // initial state.
        const std::size_t result = in_left ? iconv(converter.get(), &in, &in_left, &at, &room)
                                           : iconv(converter.get(), nullptr, nullptr, &at, &room);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<std::size_t>(at - buffer));
        if (error == 0) {
            if (in_left == 0 && at == buffer) return;
            continue;
        }
        if (error == E2BIG) continue;
        AppendReplacement(out);
        if (error != EILSEQ || in_left == 0) return;
        // The byte that starts no character is skipped; the rest is read again.
        ++in;
        --in_left;
    }
}

}  // namespace vesk::detail
