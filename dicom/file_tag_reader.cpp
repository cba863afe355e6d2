#include "dicom/file_tag_reader.h"

#include <sys/stat.h>

#include <cstring>

#include "dicom/messages.h"

namespace {

constexpr char kImplicitLittleEndian[] = "1.2.840.10008.1.2";
constexpr std::size_t kStreamBuffer = 1 << 16;

}  // namespace

CFileTagReader::~CFileTagReader()
{
    Close();
}

CResult CFileTagReader::Open(const char* path)
{
    if (file) return CResult::Failure(CResult::kFailure, vesk::text::kAlreadyOpen);
    // fopen succeeds on a directory and would then read nothing; only a
    // regular file is a DICOM file. The check runs before fopen so that a
    // FIFO cannot block the open.
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    file = std::fopen(path, "rb");
    if (!file) return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    }
    std::setvbuf(file, nullptr, _IOFBF, kStreamBuffer);
    file_size = info.st_size;
    stage = Start;
    offset = 0;
    explicit_vr = 1;
    return CResult();
}

CResult CFileTagReader::Close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    return CResult();
}

std::size_t CFileTagReader::Read(void* dst, std::size_t n)
{
    return std::fread(dst, 1, n, file);
}

CResult CFileTagReader::ReadNextTag(CTag** tag)
{
    *tag = &current_tag;
    current_tag.Reset();
    if (!file) return CResult::Failure(CResult::kFailure, vesk::text::kFileNotOpen);
    if (std::feof(file)) return CResult();
    switch (stage) {
    case Start: return ReadStart();
    case PrefixNext: return ReadPrefix();
    case Elements: return ReadElements();
    default: return CResult::Failure(CResult::kFailure, vesk::text::kBadReaderState);
    }
}

CResult CFileTagReader::ReadStart()
{
    std::uint8_t head[132];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0) {
        current_tag.SetValue(head, 128);
        current_tag.SetKind(Preamble);
        stage = PrefixNext;
        offset = 128;
        std::fseek(file, 128, SEEK_SET);
        return CResult();
    }
    // No prefix: a bare data set in implicit VR from the first byte.
    explicit_vr = 0;
    std::fseek(file, 0, SEEK_SET);
    stage = Elements;
    return ReadElements();
}

CResult CFileTagReader::ReadPrefix()
{
    std::uint8_t prefix[4] = {};
    offset += static_cast<std::int64_t>(std::fread(prefix, 1, sizeof prefix, file));
    current_tag.SetValue(prefix, 4);
    current_tag.SetKind(Prefix);
    current_tag.SetHeaderOffset(offset);
    stage = Elements;
    return CResult();
}

CResult CFileTagReader::ReadElements()
{
    CResult result = ReadElement(*this, IsExplicitVR(), offset);
    // The transfer syntax is compared up to its first NUL, so the usual NUL
    // padding matches and blank padding does not; a cut-off value counts.
    if (current_tag.GetKind() != NoTag && current_tag.Is(0x0002, 0x0010)) {
        const std::int32_t n = current_tag.GetLength() > 0 ? current_tag.GetLength() : 0;
        std::string syntax(reinterpret_cast<const char*>(current_tag.GetValue()), static_cast<std::size_t>(n));
        if (std::strcmp(syntax.c_str(), kImplicitLittleEndian) == 0) explicit_vr = 0;
    }
    return result;
}
