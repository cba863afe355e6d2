#include "dicom/file_tag_reader.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstring>

#include "dicom/messages.h"

namespace {

constexpr char kImplicitLittleEndian[] = "1.2.840.10008.1.2";
constexpr std::size_t kStreamBuffer = 1 << 16;
// File systems whose files report a size unrelated to what they hold.
constexpr long kProcMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

bool ReportsItsSize(int fd, const struct stat& info)
{
    struct statfs system;
    if (info.st_size <= 0 || ::fstatfs(fd, &system) != 0) return false;
    return static_cast<long>(system.f_type) != kProcMagic && static_cast<long>(system.f_type) != kSysfsMagic;
}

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
    // "e": the descriptor is not passed on to programs this one starts.
    file = std::fopen(path, "rbe");
    if (!file) return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    }
    std::setvbuf(file, nullptr, _IOFBF, kStreamBuffer);
    file_size = info.st_size;
    size_known = ReportsItsSize(fileno(file), info);
    if (defer_above >= 0 && size_known) value_file = CValueFile::Share(fileno(file));
    stage = Stage::Start;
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
    // Records already handed out keep the file open as long as they need it.
    value_file.reset();
    return CResult();
}

std::size_t CFileTagReader::Read(void* dst, std::size_t n)
{
    return std::fread(dst, 1, n, file);
}

std::int64_t CFileTagReader::Remaining() const
{
    return size_known ? std::max<std::int64_t>(file_size - offset, 0) : -1;
}

bool CFileTagReader::PlaceValue(CTag& record, std::int64_t length)
{
    // The transfer syntax in group 0002 decides how the rest is read, so that
    // group is always read; a value the file cuts short is read as far as it
    // goes, to be reported Broken.
    if (!value_file || length <= defer_above || record.GetGroup() == vesk::tags::kMetaGroup ||
        offset + length > file_size)
        return false;
    if (::fseeko(file, static_cast<off_t>(offset + length), SEEK_SET) != 0) return false;
    record.SetValueInFile(value_file, static_cast<std::int32_t>(length));
    return true;
}

CResult CFileTagReader::ReadNextTag(CTag** tag)
{
    *tag = &current_tag;
    current_tag.Reset();
    if (!file) return CResult::Failure(CResult::kFailure, vesk::text::kFileNotOpen);
    if (std::feof(file)) return CResult();
    switch (stage) {
    case Stage::Start: return ReadStart();
    case Stage::PrefixNext: return ReadPrefix();
    case Stage::Elements: return ReadElements();
    default: return CResult::Failure(CResult::kFailure, vesk::text::kBadReaderState);
    }
}

CResult CFileTagReader::ReadStart()
{
    std::uint8_t head[132];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0) {
        current_tag.SetValue(head, 128);
        current_tag.SetKind(TagKind::Preamble);
        stage = Stage::PrefixNext;
        offset = 128;
        std::fseek(file, 128, SEEK_SET);
        return CResult();
    }
    // No prefix: a bare data set in implicit VR from the first byte.
    explicit_vr = 0;
    std::fseek(file, 0, SEEK_SET);
    stage = Stage::Elements;
    return ReadElements();
}

CResult CFileTagReader::ReadPrefix()
{
    std::uint8_t prefix[4] = {};
    offset += static_cast<std::int64_t>(std::fread(prefix, 1, sizeof prefix, file));
    current_tag.SetValue(prefix, 4);
    current_tag.SetKind(TagKind::Prefix);
    current_tag.SetHeaderOffset(offset);
    stage = Stage::Elements;
    return CResult();
}

CResult CFileTagReader::ReadElements()
{
    CResult result = ReadElement(*this, IsExplicitVR(), offset);
    // Where a value of undefined length begins stays with its record, so
    // that its items (encapsulated fragments) can be read again from the
    // file.
    if (value_file && current_tag.GetKind() == TagKind::Element && current_tag.GetLength() == -1)
        current_tag.SetValueInFile(value_file, -1);
    // The transfer syntax is compared up to its first NUL, so the usual NUL
    // padding matches and blank padding does not; a cut-off value counts.
    if (current_tag.GetKind() != TagKind::NoTag && current_tag.Is(vesk::tags::kTransferSyntax)) {
        const std::int32_t n = current_tag.GetLength() > 0 ? current_tag.GetLength() : 0;
        std::string syntax(reinterpret_cast<const char*>(current_tag.GetValue()), static_cast<std::size_t>(n));
        if (std::strcmp(syntax.c_str(), kImplicitLittleEndian) == 0) explicit_vr = 0;
    }
    return result;
}
