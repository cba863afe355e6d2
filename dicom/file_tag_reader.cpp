#include "vesk/dicom/file_tag_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "vesk/dicom/detail/mapped_bytes.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/zlib/inflate_data_set.h"

namespace {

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

// The bytes of an inflated data set, read as a file's would be: values of
// more than `defer_above` bytes (when that is 0 or more) are left in them.
class CInflatedSource final : public vesk::CByteSource {
public:
    CInflatedSource(std::shared_ptr<const vesk::CValueFile> bytes, std::int64_t defer_above)
        : bytes_(std::move(bytes)), defer_above_(defer_above)
    {
    }

    std::size_t Read(void* dst, std::size_t n) override
    {
        const std::size_t count = std::min(n, bytes_->MemorySize() - position_);
        if (count) std::memcpy(dst, bytes_->MemoryBytes() + position_, count);
        position_ += count;
        return count;
    }
    std::int64_t Remaining() const override { return static_cast<std::int64_t>(bytes_->MemorySize() - position_); }
    bool PlaceValue(CTag& record, std::int64_t length) override
    {
        if (defer_above_ < 0 || length <= defer_above_ || length > Remaining()) return false;
        record.SetValueInFile(bytes_, length);
        position_ += static_cast<std::size_t>(length);
        return true;
    }

private:
    std::shared_ptr<const vesk::CValueFile> bytes_;
    std::int64_t defer_above_;
    std::size_t position_ = 0;
};

}  // namespace

CFileTagReader::~CFileTagReader()
{
    Close();
}

CResult CFileTagReader::Open(const char* path)
{
    if (file) return CResult::Failure(CResult::kFailure, vesk::text::kAlreadyOpen);
    // Opened without blocking, so that a FIFO put in the file's place cannot
    // hold the open; only a regular file is a DICOM file (fopen would
    // succeed on a directory and then read nothing). "e": the descriptor is
    // not passed on to programs this one starts.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !(file = ::fdopen(fd, "rbe"))) {
        ::close(fd);
        return CResult::Failure(CResult::kOpenFailure, vesk::text::kOpenFailed);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::setvbuf(file, nullptr, _IOFBF, kStreamBuffer);
    file_size = info.st_size;
    size_known = ReportsItsSize(fd, info);
    if (defer_above >= 0 && size_known) value_file = vesk::CValueFile::Share(fd);
    stage = Stage::Start;
    offset = 0;
    StartDataSet(vesk::kExplicitLittle);
    syntax_taken = false;
    inflate_pending = false;
    return CResult();
}

CResult CFileTagReader::Close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    // Records already handed out keep the file open, or the inflated bytes
    // in memory, as long as they need them.
    value_file.reset();
    inflated.reset();
    return CResult();
}

std::size_t CFileTagReader::Read(void* dst, std::size_t n)
{
    if (size_known) n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), Remaining()));
    return n ? std::fread(dst, 1, n, file) : 0;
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
    record.SetValueInFile(value_file, length);
    return true;
}

CResult CFileTagReader::ReadNextTag(CTag** tag)
{
    *tag = &current_tag;
    current_tag.Reset();
    if (!file) return CResult::Failure(CResult::kFailure, vesk::text::kFileNotOpen);
    // The file has been read to its end for an inflated data set.
    if (!inflated && std::feof(file)) return CResult();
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
    const std::size_t got = Read(head, sizeof head);
    if (got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0) {
        current_tag.SetValue(head, 128);
        current_tag.SetKind(TagKind::Preamble);
        stage = Stage::PrefixNext;
        offset = 128;
        std::fseek(file, 128, SEEK_SET);
        return CResult();
    }
    // No prefix: a bare data set in implicit VR from the first byte.
    StartDataSet(vesk::kImplicitLittle);
    std::fseek(file, 0, SEEK_SET);
    stage = Stage::Elements;
    return ReadElements();
}

CResult CFileTagReader::ReadPrefix()
{
    std::uint8_t prefix[4] = {};
    offset += static_cast<std::int64_t>(Read(prefix, sizeof prefix));
    current_tag.SetValue(prefix, 4);
    current_tag.SetKind(TagKind::Prefix);
    current_tag.SetHeaderOffset(offset);
    stage = Stage::Elements;
    return CResult();
}

CResult CFileTagReader::ReadElements()
{
    if (inflate_pending) {
        CResult inflating = InflateAtDataSet();
        if (inflating.IsError()) return inflating;
    }
    CResult result = ReadElement(inflated ? *inflated : static_cast<vesk::CByteSource&>(*this), offset);
    // Where a value of undefined length begins stays with its record, so
    // that its items (encapsulated fragments) can be read again from the
    // file.
    if (value_file && current_tag.GetKind() == TagKind::Element && current_tag.GetLength() == -1)
        current_tag.SetValueInFile(value_file, -1);
    if (current_tag.GetKind() != TagKind::NoTag && current_tag.Is(vesk::tags::kTransferSyntax)) TakeTransferSyntax();
    return result;
}

void CFileTagReader::TakeTransferSyntax()
{
    // The first syntax that reads otherwise than explicit VR little endian
    // decides for the rest of the file (a bare data set stays implicit); a
    // cut-off value counts.
    if (syntax_taken || GetDataSetEncoding() != vesk::kExplicitLittle) return;
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(current_tag.GetLength(), 0));
    const vesk::TransferSyntax* syntax = vesk::FindTransferSyntax(vesk::TransferSyntaxUid(current_tag.GetValue(), n));
    if (!syntax || (syntax->encoding == vesk::kExplicitLittle && !syntax->deflated)) return;
    // Inside the implicit content of a UN element the syntax holds from the
    // end of that content; a deflated data set begins only after the meta
    // group.
    if (GetEncoding() != GetDataSetEncoding() && syntax->deflated) return;
    syntax_taken = true;
    SetDataSetEncoding(syntax->encoding);
    inflate_pending = syntax->deflated;
}

CResult CFileTagReader::InflateAtDataSet()
{
    // The data set begins at the first header that is not in group 0002.
    std::uint8_t group[2];
    const std::size_t got = Read(group, sizeof group);
    ::fseeko(file, static_cast<off_t>(offset), SEEK_SET);
    if (got == 0 || (got == sizeof group && vesk::ReadU16(group) == vesk::tags::kMetaGroup)) return CResult();
    inflate_pending = false;
    vesk::detail::MappedBytes bytes;
    CResult result = vesk::detail::InflateDataSet(file, Remaining(), kMaxInflatedBytes, bytes);
    if (result.IsError()) return result;
    auto held = std::make_shared<const vesk::CValueFile>(std::move(bytes), offset);
    // Values and the content of undefined lengths are read from memory from
    // here on, never from the file.
    value_file = defer_above >= 0 ? held : nullptr;
    inflated = std::make_unique<CInflatedSource>(std::move(held), defer_above);
    return result;
}
