// Values that a load leaves in the file: which ones stay there, reading all
// or part of one, the descriptor the tree holds, and a file that changes
// between the load and the read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dump/dump_element_list.h"
#include "tests/named_case.h"
#include "tests/probe.h"
#include "tests/temp_dir.h"
#include "tests/tree_text.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::TempDir;
using Bytes = DicomWriter::Bytes;

constexpr std::size_t kThreshold = static_cast<std::size_t>(CDicomFile::kDeferredValueBytes);

Bytes Ramp(std::size_t n, unsigned seed)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 8));
    return bytes;
}

// Values on both sides of the threshold, a large meta value, and a large
// value inside a sequence of defined length.
DicomWriter Sample()
{
    DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0002, 0x1000, "OB", Ramp(kThreshold + 100, 1))
        .Add(0x0008, 0x0016, "UI", "12")
        .Add(0x0009, 0x1000, "OB", Ramp(kThreshold, 2))
        .Add(0x0009, 0x1001, "OB", Ramp(kThreshold + 1, 3))
        .OpenSequence(0x0009, 0x1010)
        .OpenItem()
        .Add(0x0009, 0x1020, "OB", Ramp(3 * kThreshold, 4))
        .Close()
        .Close()
        .Add(0x7FE0, 0x0010, "OW", Ramp(20000, 5));
    return w;
}

CElement* Find(CDicomFile& file, std::uint16_t group, std::uint16_t element)
{
    return file.GetRoot()->SearchElement(group, element);
}

Bytes Copy(const CElement* e, std::int64_t offset, std::size_t n, CResult* result = nullptr)
{
    Bytes bytes(n, 0xEE);
    const CResult r = e->CopyValue(offset, bytes.data(), n);
    if (result) *result = r;
    return bytes;
}

bool InMemory(const CElement* e)
{
    return vesk::detail::ElementProbe::IsValueInMemory(*e);
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

TEST(DeferredValues, OnlyLargeValuesOutsideTheMetaGroupAndOutsideContentsStayInTheFile)
{
    TempDir dir;
    CDicomFile file;
    ASSERT_TRUE(file.Load(dir.Write("a.dcm", Sample()).c_str()).IsSuccess());
    const struct {
        std::uint16_t group, element;
        bool in_memory;
    } cases[] = {
        {0x0002, 0x1000, true},                           // the meta group is always read
        {0x0008, 0x0016, true},  {0x0009, 0x1000, true},  // exactly the threshold
        {0x0009, 0x1001, false}, {0x0009, 0x1010, true},  // a sequence's content is parsed
        {0x7FE0, 0x0010, false},
    };
    for (const auto& c : cases) {
        const CElement* e = Find(file, c.group, c.element);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(InMemory(e), c.in_memory) << std::hex << c.group << "," << c.element;
    }
    const CElement* nested = Find(file, 0x0009, 0x1010)->zGetSequence(0)->SearchElement(0x0009, 0x1020);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(InMemory(nested));
    EXPECT_EQ(Copy(nested, 0, 3 * kThreshold), Ramp(3 * kThreshold, 4));
}

TEST(DeferredValues, PartsAreReadWithoutTheRestAndTheWholeValueOnceAskedFor)
{
    TempDir dir;
    CDicomFile file;
    ASSERT_TRUE(file.Load(dir.Write("a.dcm", Sample()).c_str()).IsSuccess());
    const CElement* pixels = Find(file, 0x7FE0, 0x0010);
    const Bytes expected = Ramp(20000, 5);
    EXPECT_EQ(Copy(pixels, 0, 8), Slice(expected, 0, 8));
    EXPECT_EQ(Copy(pixels, 12345, 1000), Slice(expected, 12345, 1000));
    EXPECT_EQ(Copy(pixels, 19999, 1), Slice(expected, 19999, 1));
    EXPECT_FALSE(InMemory(pixels));

    EXPECT_TRUE(pixels->LoadValue().IsSuccess());
    EXPECT_TRUE(InMemory(pixels));
    EXPECT_EQ(Bytes(pixels->GetValue(), pixels->GetValue() + 20001), [&] {
        Bytes with_zero = expected;
        with_zero.push_back(0);
        return with_zero;
    }());
    EXPECT_EQ(Copy(pixels, 500, 10), Slice(expected, 500, 10));
}

TEST(DeferredValues, RangesOutsideTheValueAreRefused)
{
    TempDir dir;
    CDicomFile file;
    ASSERT_TRUE(file.Load(dir.Write("a.dcm", Sample()).c_str()).IsSuccess());
    const std::int64_t size = 20000;
    const struct {
        std::int64_t offset;
        std::size_t n;
        bool ok;
    } cases[] = {
        {0, 20000, true},  {size, 0, true},      {size - 1, 1, true},  {-1, 1, false},        {size - 1, 2, false},
        {0, 20001, false}, {size + 1, 0, false}, {1, SIZE_MAX, false}, {INT64_MAX, 1, false}, {INT64_MIN, 0, false},
    };
    // In the file and in memory alike.
    for (bool loaded : {false, true}) {
        const CElement* pixels = Find(file, 0x7FE0, 0x0010);
        if (loaded) pixels->GetValue();
        ASSERT_EQ(InMemory(pixels), loaded);
        for (const auto& c : cases) {
            std::uint8_t byte = 0;
            std::vector<std::uint8_t> room(c.ok ? c.n + 1 : 1);
            const CResult r = pixels->CopyValue(c.offset, c.ok ? room.data() : &byte, c.n);
            EXPECT_EQ(r.IsSuccess(), c.ok) << c.offset << " " << c.n;
            if (!c.ok) {
                EXPECT_EQ(r.GetFirstMessage(), vesk::text::kValueRange);
            }
        }
    }
    // A value of no bytes has no range but the empty one.
    const CElement* sequence = Find(file, 0x0009, 0x1010);
    std::uint8_t byte = 0;
    EXPECT_TRUE(sequence->zGetSequence(0)->CopyValue(0, &byte, 0).IsSuccess());
    EXPECT_FALSE(sequence->zGetSequence(0)->CopyValue(0, &byte, 1).IsSuccess());
}

// A file changed after the load: fewer bytes than the value is a failure,
// never other bytes; a descriptor that stays open keeps the file that was
// parsed even when another takes its name.
struct ChangeCase : vesk::test::NamedCase {
    std::function<void(const std::string& path, const Bytes& original)> change;
    bool readable;
};

class DeferredChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(DeferredChange, ReadsTheBytesThatAreThereOrFails)
{
    const ChangeCase& c = GetParam();
    TempDir dir;
    const DicomWriter w = Sample();
    const std::string path = dir.Write("a.dcm", w);
    CDicomFile file;
    ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
    c.change(path, w.bytes());

    const CElement* pixels = Find(file, 0x7FE0, 0x0010);
    const CElement* other = Find(file, 0x0009, 0x1001);
    const Bytes expected = Ramp(20000, 5);
    CResult part;
    const Bytes last = Copy(pixels, 20000 - 8, 8, &part);
    EXPECT_EQ(part.IsSuccess(), c.readable);
    const CResult whole = pixels->LoadValue();
    EXPECT_EQ(whole.IsSuccess(), c.readable);
    EXPECT_TRUE(InMemory(pixels));
    // The value before the pixels lies wholly before any cut here.
    EXPECT_EQ(Copy(other, 0, kThreshold + 1), Ramp(kThreshold + 1, 3));
    if (c.readable) {
        EXPECT_EQ(last, Slice(expected, 20000 - 8, 8));
        EXPECT_EQ(Bytes(pixels->GetValue(), pixels->GetValue() + 20000), expected);
        return;
    }
    EXPECT_EQ(part.GetFirstMessage(), vesk::text::kValueChanged);
    EXPECT_EQ(whole.GetFirstMessage(), vesk::text::kValueChanged);
    // The detail after the user's text says which value and which bytes.
    ASSERT_EQ(part.GetMessages().size(), 2u);
    EXPECT_EQ(std::string(part.GetMessages()[1].GetText()).rfind("(7fe0,0010): 8 bytes at file offset ", 0), 0u)
        << part.GetMessages()[1].GetText();
    EXPECT_EQ(Bytes(pixels->GetValue(), pixels->GetValue() + 20000), Bytes(20000, 0));
    EXPECT_EQ(pixels->CopyValue(0, nullptr, 0).GetFirstMessage(), vesk::text::kValueChanged);

    // The dump prints what it could read and stops with the message.
    testing::internal::CaptureStdout();
    const std::string dump = vesk::test::Dump(file.GetRoot());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("(0009,1001) [OB]     4097 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("(7fe0,0010)"), std::string::npos) << dump;
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(DumpElementList(file.GetRoot(), sink).GetFirstMessage(), vesk::text::kValueChanged);
    std::fclose(sink);
}

INSTANTIATE_TEST_SUITE_P(Deferred, DeferredChange,
                         testing::Values(ChangeCase{"CutInsideTheValue",
                                                    [](const std::string& path, const Bytes& b) {
                                                        std::filesystem::resize_file(path, b.size() - 1);
                                                    },
                                                    false},
                                         ChangeCase{"CutAtTheValuesStart",
                                                    [](const std::string& path, const Bytes& b) {
                                                        std::filesystem::resize_file(path, b.size() - 20000);
                                                    },
                                                    false},
                                         ChangeCase{"Grown",
                                                    [](const std::string& path, const Bytes&) {
                                                        std::ofstream(path, std::ios::binary | std::ios::app)
                                                            << std::string(5000, 'x');
                                                    },
                                                    true},
                                         ChangeCase{"ReplacedUnderItsName",
                                                    [](const std::string& path, const Bytes& b) {
                                                        const std::string other = path + ".new";
                                                        std::ofstream(other, std::ios::binary)
                                                            << std::string(b.size(), '\0');
                                                        std::filesystem::rename(other, path);
                                                    },
                                                    true}),
                         vesk::test::CaseName());

// The descriptors of this process that refer to `path`, with their flags.
std::vector<int> OpenFlagsOf(const std::string& path)
{
    std::vector<int> flags;
    const std::filesystem::path target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto link = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || link != target) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("flags:", 0) == 0) flags.push_back(static_cast<int>(std::stol(line.substr(6), nullptr, 8)));
        }
    }
    return flags;
}

TEST(DeferredValues, TheTreeHoldsOneReadOnlyDescriptorUntilItGoes)
{
    TempDir dir;
    const std::string path = dir.Write("a.dcm", Sample());
    DicomWriter small;
    small.Preamble().Add(0x0008, 0x0016, "UI", "12");
    const std::string small_path = dir.Write("small.dcm", small);
    {
        CDicomFile file;
        ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
        const std::vector<int> held = OpenFlagsOf(path);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0] & O_ACCMODE, O_RDONLY);
        EXPECT_NE(held[0] & O_CLOEXEC, 0);
        // A file with nothing left in it holds no descriptor, and the tree
        // it replaces lets go of its own.
        ASSERT_TRUE(file.Load(small_path.c_str()).IsSuccess());
        EXPECT_TRUE(OpenFlagsOf(path).empty());
        EXPECT_TRUE(OpenFlagsOf(small_path).empty());
        ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
        EXPECT_EQ(OpenFlagsOf(path).size(), 1u);
    }
    EXPECT_TRUE(OpenFlagsOf(path).empty());
}

// A file whose size says nothing of its content (procfs reports 0) is read as
// far as it gives bytes, exactly as a copy of it with the right size.
TEST(DeferredValues, FileOfUnknownSizeReadsAsItsCopy)
{
    const char* source = "/proc/version";
    std::ifstream in(source, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    ASSERT_FALSE(content.str().empty());
    TempDir dir;
    const std::string copy = (dir.path() / "copy").string();
    std::ofstream(copy, std::ios::binary) << content.str();

    CDicomFile of_proc;
    CDicomFile of_copy;
    testing::internal::CaptureStdout();
    const CResult proc_result = of_proc.Load(source);
    const std::string proc_out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const CResult copy_result = of_copy.Load(copy.c_str());
    const std::string copy_out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(proc_result.GetCode(), copy_result.GetCode());
    EXPECT_EQ(proc_out, copy_out);
    EXPECT_EQ(vesk::test::Render(of_proc.GetRoot()), vesk::test::Render(of_copy.GetRoot()));
}

}  // namespace
