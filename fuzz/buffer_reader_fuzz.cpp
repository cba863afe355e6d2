// Any input as the content of a value: read its records, then build a tree
// from them, in the encoding that the first byte chooses (implicit VR little
// endian, explicit VR little or big endian).
#include <cstdio>

#include "vesk/dicom/buffer_tag_reader.h"
#include "vesk/dicom/perser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size == 0) return 0;
    const vesk::Encoding kEncodings[] = {vesk::kImplicitLittle, vesk::kExplicitLittle, vesk::kExplicitBig};
    const vesk::Encoding encoding = kEncodings[data[0] % 3];
    {
        CBufferTagReader reader(data + 1, size - 1, encoding, 0);
        CTag* tag = nullptr;
        while (reader.ReadNextTag(&tag).IsSuccess() && tag->GetKind() != TagKind::NoTag) {
        }
    }
    CBufferTagReader reader(data + 1, size - 1, encoding, 0);
    CPerser perser;
    perser.Bind(&reader);
    perser.Parse();
    return 0;
}
