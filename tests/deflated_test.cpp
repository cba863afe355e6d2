// Deflated data sets: the tree of a deflated file is that of its explicit VR
// little endian twin, and a stream that cannot be inflated whole fails the
// load with its own text. Every file is built in memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "tests/test_support.h"
#include "tools/deflate_stream.h"
#include "tools/dicom_writer.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::BrokenReport;
using vesk::test::Loaded;
using vesk::test::LoadWith;
using Bytes = DicomWriter::Bytes;

constexpr char kDeflated[] = "1.2.840.10008.1.2.1.99";

// Preamble, prefix and a file meta group naming `syntax`.
Bytes Meta(const std::string& syntax)
{
    DicomWriter w(true);
    w.Preamble().Add(0x0002, 0x0001, "OB", Bytes{0, 1});
    w.Add(0x0002, 0x0010, "UI", syntax.size() % 2 ? syntax + '\0' : syntax);
    return w.bytes();
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes DeflatedFile(const Bytes& data_set)
{
    return Concat(Meta(kDeflated), vesk::DeflateRaw(data_set.data(), data_set.size()));
}

Loaded Load(const Bytes& file)
{
    const MemoryFile held(file.data(), file.size());
    CDicomFile dicom;
    return LoadWith(dicom, held.path());
}

// The tree from the first element after the file meta group.
std::string DataSetTree(const Loaded& loaded)
{
    const std::size_t at = loaded.tree.find("(0008,");
    return at == std::string::npos ? std::string() : loaded.tree.substr(at);
}

// Sequences of both kinds, a value large enough to be left out of the tree
// until it is asked for, and encapsulated fragments.
Bytes RichDataSet()
{
    DicomWriter w(true);
    w.Add(0x0008, 0x0016, "UI", "1.2")
        .BeginSequence(0x0008, 0x1032)
        .BeginItem()
        .Add(0x0008, 0x0100, "SH", "CODE")
        .EndItem()
        .EndSequence()
        .OpenSequence(0x0040, 0x0275)
        .OpenItem()
        .Add(0x0010, 0x0010, "PN", "Doe^")
        .Close()
        .Close()
        .Add(0x0029, 0x1010, "OB", Bytes(9000, 0x5A))
        .AddU16(0x0028, 0x0010, 2)
        .BeginSequence(0x7FE0, 0x0010, "OB")
        .Item({})
        .Item(Bytes{1, 2, 3, 4})
        .EndSequence();
    return w.bytes();
}

TEST(Deflated, TreeIsThatOfTheInflatedDataSet)
{
    const Bytes data_set = RichDataSet();
    const Loaded deflated = Load(DeflatedFile(data_set));
    const Loaded plain = Load(Concat(Meta("1.2.840.10008.1.2.1"), data_set));
    ASSERT_TRUE(deflated.result.IsSuccess()) << deflated.result.GetFirstMessage();
    EXPECT_EQ(DataSetTree(deflated), DataSetTree(plain));
    EXPECT_NE(DataSetTree(deflated).find("(7FE0,0010)OB:-1"), std::string::npos) << deflated.tree;
    EXPECT_EQ(deflated.out, "");
}

// Values left out of the tree and the fragments of encapsulated data are read
// from the inflated bytes, not from the file.
TEST(Deflated, DeferredValuesAndFragmentsComeFromTheInflatedBytes)
{
    const Bytes file = DeflatedFile(RichDataSet());
    MemoryFile held(file.data(), file.size());
    CDicomFile dicom;
    ASSERT_TRUE(dicom.Load(held.path().c_str()).IsSuccess());
    held.Truncate(0);
    const CElement* large = dicom.GetRoot()->SearchElement(0x0029, 0x1010);
    ASSERT_TRUE(large);
    EXPECT_TRUE(large->LoadValue().IsSuccess());
    EXPECT_EQ(large->GetValue()[8999], 0x5A);
    vesk::CEncapsulatedFrames frames;
    ASSERT_TRUE(frames.Read(dicom.GetRoot()).IsSuccess());
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(frames.ReadFrame(0, frame).IsSuccess());
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// A value that the inflated bytes cut short is a broken record, as in any
// file; a stream that inflates to nothing, or no stream at all, is an empty
// data set.
TEST(Deflated, CompleteStreamsThatHoldLittle)
{
    DicomWriter cut(true);
    cut.Add(0x0008, 0x0016, "UI", "1.2").Header(0x0010, 0x0010, "PN", 10).Raw("Doe^");
    const Loaded broken = Load(DeflatedFile(cut.bytes()));
    EXPECT_TRUE(broken.result.IsSuccess());
    EXPECT_EQ(DataSetTree(broken), "(0008,0016)UI:3=1.2");
    EXPECT_EQ(broken.out, BrokenReport("(0010,0010) [15]       10(       4)  44 6f 65 5e "));

    for (const Bytes& rest : {vesk::DeflateRaw(nullptr, 0), Bytes{}}) {
        const Loaded empty = Load(Concat(Meta(kDeflated), rest));
        EXPECT_TRUE(empty.result.IsSuccess()) << empty.result.GetFirstMessage();
        EXPECT_EQ(empty.tree, "(0002,0001)OB:2=\\x00\\x01 (0002,0010)UI:22=1.2.840.10008.1.2.1.99");
    }
}

// A stream that zlib flushed without ever closing it with a last block.
Bytes UnfinishedStream(const Bytes& data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(data.size() + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct BadStreamCase : vesk::test::NamedCase {
    Bytes stream;
    std::string why;  // part of the detail message
};

class DeflatedBad : public testing::TestWithParam<BadStreamCase> {};

TEST_P(DeflatedBad, FailsWithItsTextAndWhy)
{
    const Loaded loaded = Load(Concat(Meta(kDeflated), GetParam().stream));
    EXPECT_EQ(loaded.result.GetCode(), CResult::kFailure);
    EXPECT_EQ(loaded.result.GetFirstMessage(), vesk::text::kInflateFailed);
    ASSERT_EQ(loaded.result.GetMessages().size(), 2u);
    EXPECT_NE(std::string(loaded.result.GetMessages()[1].GetText()).find(GetParam().why), std::string::npos)
        << loaded.result.GetMessages()[1].GetText();
}

BadStreamCase Cut(const char* name, std::size_t keep)
{
    Bytes stream = vesk::DeflateRaw(RichDataSet().data(), RichDataSet().size());
    stream.resize(std::min(keep, stream.size() - 1));
    return {{name}, stream, "ends before its last block"};
}

BadStreamCase Corrupt(const char* name, std::size_t at, std::uint8_t value)
{
    Bytes stream = vesk::DeflateRaw(RichDataSet().data(), RichDataSet().size());
    stream[at] = value;
    return {{name}, stream, "corrupt"};
}

INSTANTIATE_TEST_SUITE_P(Deflated, DeflatedBad,
                         testing::Values(Cut("CutAfterOneByte", 1), Cut("CutInTheMiddle", 40),
                                         Cut("CutBeforeTheLastByte", SIZE_MAX),
                                         BadStreamCase{{"FlushedButNeverClosed"},
                                                       UnfinishedStream(RichDataSet()),
                                                       "ends before its last block"},
                                         Corrupt("ReservedBlockType", 0, 0x07),
                                         BadStreamCase{{"NotDeflateAtAll"}, Bytes(64, 0xFF), "corrupt"}),
                         vesk::test::CaseName());

// About 1 MB that inflates to more than the limit allows: the load stops as
// the limit is passed, so memory stays near the limit, whatever the stream
// would go on to give.
TEST(Deflated, StreamPastTheLimitFailsWithinItsMemory)
{
    // A mebibyte of zeros flushed whole is a run of blocks that stands on its
    // own, so that repeating it repeats the zeros; the last block ends it.
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const Bytes zeros(1 << 20, 0);
    Bytes chunk(64 << 10);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    chunk.resize(z.total_out);
    deflateEnd(&z);
    Bytes stream;
    for (std::size_t i = 0; i < (CFileTagReader::kMaxInflatedBytes >> 20) + 64; ++i)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    stream.insert(stream.end(), {0x03, 0x00});
    ASSERT_LT(stream.size(), 2u << 20);

    const Loaded loaded = Load(Concat(Meta(kDeflated), stream));
    EXPECT_EQ(loaded.result.GetFirstMessage(), vesk::text::kInflateFailed);
    ASSERT_EQ(loaded.result.GetMessages().size(), 2u);
    EXPECT_NE(std::string(loaded.result.GetMessages()[1].GetText()).find("more than 1073741824 bytes"),
              std::string::npos);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1100L * 1024) << "peak RSS in KB";
}

}  // namespace
