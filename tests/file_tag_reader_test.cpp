// CFileTagReader: the records it hands out for a file, and its open/close
// life cycle. Every file is built in memory and written to a scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/named_case.h"
#include "tests/probe.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/file_tag_reader.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/tag.h"

namespace {

using vesk::DicomWriter;
using vesk::test::TempDir;
using Bytes = DicomWriter::Bytes;

constexpr std::uint32_t kUndefined = DicomWriter::kUndefined;

// One record as the reader handed it out.
struct Record {
    TagKind kind;
    std::uint16_t group;
    std::uint16_t element;
    VRCode vr;
    std::int64_t length;
    std::string bytes;
    std::int64_t declared = 0;

    bool operator==(const Record& o) const
    {
        return kind == o.kind && group == o.group && element == o.element && vr == o.vr && length == o.length &&
               bytes == o.bytes && declared == o.declared;
    }
};

void PrintTo(const Record& r, std::ostream* os)
{
    static const char* const kKinds[] = {"Preamble", "Prefix", "Element", "Broken", "NoTag"};
    const auto kind = static_cast<std::int32_t>(r.kind);
    const bool known = kind >= 0 && kind <= 4;
    *os << (known ? kKinds[kind] : "?") << ' ';
    char tag[48];
    std::snprintf(tag, sizeof tag, "(%04X,%04X) vr %d len %lld", r.group, r.element, static_cast<int>(r.vr),
                  static_cast<long long>(r.length));
    *os << tag << " declared " << r.declared << " bytes \"";
    for (unsigned char c : r.bytes) {
        if (c >= 0x20 && c < 0x7F) {
            *os << c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            *os << hex;
        }
    }
    *os << '"';
}

Record Snapshot(const CTag& t)
{
    const std::int64_t n = t.GetLength() > 0 ? t.GetLength() : 0;
    return {t.GetKind(),          t.GetGroup(),
            t.GetElement(),       t.GetVR(),
            t.GetLength(),        std::string(reinterpret_cast<const char*>(t.GetValue()), static_cast<std::size_t>(n)),
            t.GetDeclaredLength()};
}

Record El(std::uint16_t group, std::uint16_t element, VRCode vr, std::int64_t length, std::string bytes = "")
{
    return {TagKind::Element, group, element, vr, length, std::move(bytes)};
}
Record BrokenRec(std::uint16_t group, std::uint16_t element, VRCode vr, std::string bytes, std::int64_t declared)
{
    const auto n = static_cast<std::int32_t>(bytes.size());
    return {TagKind::Broken, group, element, vr, n, std::move(bytes), declared};
}
const Record kEnd{TagKind::NoTag, 0, 0, VRCode::UN, 0, ""};

Record PreambleRec(char fill)
{
    return {TagKind::Preamble, 0, 0, VRCode::UN, 128, std::string(128, fill)};
}
const Record kPrefix{TagKind::Prefix, 0, 0, VRCode::UN, 4, "DICM"};

// Reads records until the first NoTag (kept as the last entry); every read
// must succeed.
std::vector<Record> ReadAll(CFileTagReader& reader)
{
    std::vector<Record> records;
    for (int i = 0; i < 1000; ++i) {
        CTag* t = nullptr;
        const CResult r = reader.ReadNextTag(&t);
        EXPECT_TRUE(r.IsSuccess()) << r.GetFirstMessage();
        if (!t) {
            ADD_FAILURE() << "no record handed out";
            break;
        }
        records.push_back(Snapshot(*t));
        if (t->GetKind() == TagKind::NoTag || r.IsError()) break;
    }
    return records;
}

std::vector<Record> ReadFile(const std::string& path)
{
    CFileTagReader reader;
    const CResult r = reader.Open(path.c_str());
    EXPECT_TRUE(r.IsSuccess()) << r.GetFirstMessage();
    return ReadAll(reader);
}

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// A file with preamble and prefix, then explicit VR little endian.
DicomWriter ExplicitFile()
{
    DicomWriter w(true);
    w.Preamble();
    return w;
}

// --- The stream of records -------------------------------------------------

TEST(ReaderStream, StandardFileGivesPreamblePrefixElementsInFileOrder)
{
    DicomWriter w(true);
    w.Preamble(0x07)
        .Add(0x0002, 0x0001, "OB", Bytes{0x00, 0x01})
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20))
        .Add(0x0010, 0x0010, "PN", "Doe^")
        .Add(0x0008, 0x0016, "UI", "12")
        .AddU16(0x0028, 0x0010, 512);
    TempDir dir;
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(dir.Write("a.dcm", w).c_str()).IsSuccess());
    const std::vector<Record> expected = {
        PreambleRec('\x07'),
        kPrefix,
        El(0x0002, 0x0001, VRCode::OB, 2, std::string("\x00\x01", 2)),
        El(0x0002, 0x0010, VRCode::UI, 20, std::string("1.2.840.10008.1.2.1\0", 20)),
        El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"),
        El(0x0008, 0x0016, VRCode::UI, 2, "12"),
        El(0x0028, 0x0010, VRCode::US, 2, std::string("\x00\x02", 2)),
        kEnd,
    };
    EXPECT_EQ(ReadAll(reader), expected);
    // The end of the data stays the end until the file is closed.
    CTag* t = nullptr;
    EXPECT_TRUE(reader.ReadNextTag(&t).IsSuccess());
    EXPECT_EQ(t->GetKind(), TagKind::NoTag);
}

// The element after the transfer syntax shows which encoding the reader took
// for the data set; the group 0002 element after it is always explicit
// little endian.
struct SyntaxCase : vesk::test::NamedCase {
    std::string syntax;
    vesk::Encoding encoding;
};

class ReaderSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ReaderSyntax, TransferSyntaxChoosesTheDataSetEncoding)
{
    const SyntaxCase& c = GetParam();
    DicomWriter w(true);
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", c.syntax)
        .Add(0x0002, 0x0012, "UI", "1.5")
        .SetExplicit(c.encoding.explicit_vr)
        .SetBigEndian(c.encoding.order == vesk::ByteOrder::Big)
        .AddU16(0x0028, 0x0010, 512)
        .Add(0x0010, 0x0010, "PN", "Doe^");
    TempDir dir;
    // Values are handed out as stored: 512 big endian is 02 00.
    const std::string rows =
        c.encoding.order == vesk::ByteOrder::Big ? std::string("\x02\x00", 2) : std::string("\x00\x02", 2);
    const std::vector<Record> expected = {
        PreambleRec('\0'),
        kPrefix,
        El(0x0002, 0x0010, VRCode::UI, static_cast<std::int32_t>(c.syntax.size()), c.syntax),
        El(0x0002, 0x0012, VRCode::UI, 3, "1.5"),
        El(0x0028, 0x0010, VRCode::US, 2, rows),
        El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"),
        kEnd,
    };
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderSyntax,
    testing::Values(
        SyntaxCase{"ImplicitPaddedWithNul", std::string("1.2.840.10008.1.2\0", 18), vesk::kImplicitLittle},
        SyntaxCase{"ImplicitUnpadded", "1.2.840.10008.1.2", vesk::kImplicitLittle},
        SyntaxCase{"ImplicitThenJunkAfterNul", std::string("1.2.840.10008.1.2\0xy", 20), vesk::kImplicitLittle},
        SyntaxCase{"ImplicitPaddedWithBlankStaysExplicit", "1.2.840.10008.1.2 ", vesk::kExplicitLittle},
        SyntaxCase{"ExplicitLittleEndian", std::string("1.2.840.10008.1.2.1\0", 20), vesk::kExplicitLittle},
        SyntaxCase{"ExplicitBigEndian", std::string("1.2.840.10008.1.2.2\0", 20), vesk::kExplicitBig},
        SyntaxCase{"ExplicitBigEndianUnpadded", "1.2.840.10008.1.2.2", vesk::kExplicitBig},
        SyntaxCase{"BigEndianPaddedWithBlankStaysLittle", "1.2.840.10008.1.2.2 ", vesk::kExplicitLittle},
        SyntaxCase{"JpegBaselineIsExplicitLittle", std::string("1.2.840.10008.1.2.4.50", 22), vesk::kExplicitLittle},
        SyntaxCase{"UnknownUidIsExplicitLittle", "1.2.3.4", vesk::kExplicitLittle},
        SyntaxCase{"LongerUidWithSamePrefix", "1.2.840.10008.1.20", vesk::kExplicitLittle}),
    vesk::test::CaseName());

TEST(ReaderStream, CutOffImplicitTransferSyntaxStillSwitches)
{
    // The file ends inside the value; the bytes read are the whole UID.
    DicomWriter w(true);
    w.Preamble().Header(0x0002, 0x0010, "UI", 20).Raw("1.2.840.10008.1.2");
    TempDir dir;
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(dir.Write("a.dcm", w).c_str()).IsSuccess());
    EXPECT_EQ(ReadAll(reader),
              (std::vector<Record>{PreambleRec('\0'), kPrefix,
                                   BrokenRec(0x0002, 0x0010, VRCode::UI, "1.2.840.10008.1.2", 20), kEnd}));
    EXPECT_FALSE(reader.IsExplicitVR());
}

// In explicit VR big endian, tag numbers and lengths of every header outside
// group 0002 are big endian, items and delimiters included; the content of a
// UN of undefined length is implicit VR little endian, and the reader turns
// back to big endian after its sequence delimiter. A group 0002 element met
// later is still explicit little endian.
TEST(ReaderStream, BigEndianHeadersAndImplicitContentOfUndefinedUn)
{
    DicomWriter w(true);
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.2\0", 20))
        .SetBigEndian(true)
        .AddU16(0x0008, 0x0020, 7)
        .Add(0x0002, 0x0011, "UI", std::string("1.2.840.10008.1.2\0", 18))  // a meta element met later
        .BeginSequence(0x0040, 0x0275)
        .BeginItem()
        .Add(0x0010, 0x0010, "PN", "Doe^")
        .EndItem()
        .EndSequence()
        .Header(0x0009, 0x1010, "UN", kUndefined)
        .SetBigEndian(false)
        .SetExplicit(false)
        .BeginItem()
        .AddU16(0x0028, 0x0010, 3)
        .EndItem()
        .EndSequence()
        .SetBigEndian(true)
        .SetExplicit(true)
        .Add(0x0010, 0x0020, "LO", "ID")
        .Header(0x0010, 0x0030, "DA", 8)
        .Raw("2024");
    TempDir dir;
    const std::vector<Record> expected = {
        PreambleRec('\0'),
        kPrefix,
        El(0x0002, 0x0010, VRCode::UI, 20, std::string("1.2.840.10008.1.2.2\0", 20)),
        El(0x0008, 0x0020, VRCode::US, 2, std::string("\x00\x07", 2)),
        El(0x0002, 0x0011, VRCode::UI, 18, std::string("1.2.840.10008.1.2\0", 18)),
        El(0x0040, 0x0275, VRCode::SQ, -1),
        El(0xFFFE, 0xE000, VRCode::UN, -1),
        El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"),
        El(0xFFFE, 0xE00D, VRCode::UN, 0),
        El(0xFFFE, 0xE0DD, VRCode::UN, 0),
        El(0x0009, 0x1010, VRCode::UN, -1),
        El(0xFFFE, 0xE000, VRCode::UN, -1),
        El(0x0028, 0x0010, VRCode::US, 2, std::string("\x03\x00", 2)),
        El(0xFFFE, 0xE00D, VRCode::UN, 0),
        El(0xFFFE, 0xE0DD, VRCode::UN, 0),
        El(0x0010, 0x0020, VRCode::LO, 2, "ID"),
        BrokenRec(0x0010, 0x0030, VRCode::DA, "2024", 8),
        kEnd,
    };
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)), expected);
}

// A transfer syntax met inside the implicit content of a UN element takes
// effect after that content: the content stays implicit VR little endian to
// its delimiter.
TEST(ReaderStream, TransferSyntaxInsideImplicitContentHoldsAfterIt)
{
    const std::string big("1.2.840.10008.1.2.2\0", 20);
    DicomWriter w(true);
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20))
        .Header(0x0009, 0x1010, "UN", kUndefined)
        .SetExplicit(false)
        .BeginItem()
        .Add(0x0002, 0x0010, "UI", big)
        .Add(0x0010, 0x0010, "PN", "AB")
        .EndItem()
        .EndSequence()
        .SetBigEndian(true)
        .SetExplicit(true)
        .Add(0x0010, 0x0020, "LO", "ID");
    TempDir dir;
    const std::vector<Record> expected = {
        PreambleRec('\0'),
        kPrefix,
        El(0x0002, 0x0010, VRCode::UI, 20, std::string("1.2.840.10008.1.2.1\0", 20)),
        El(0x0009, 0x1010, VRCode::UN, -1),
        El(0xFFFE, 0xE000, VRCode::UN, -1),
        El(0x0002, 0x0010, VRCode::UI, 20, big),
        El(0x0010, 0x0010, VRCode::PN, 2, "AB"),
        El(0xFFFE, 0xE00D, VRCode::UN, 0),
        El(0xFFFE, 0xE0DD, VRCode::UN, 0),
        El(0x0010, 0x0020, VRCode::LO, 2, "ID"),
        kEnd,
    };
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)), expected);
}

TEST(ReaderStream, FileWithoutPrefixIsImplicitFromOffsetZero)
{
    // Longer than 132 bytes, so the prefix test reads a full 132 bytes. The
    // meta element names explicit VR; the data set is still read implicit.
    DicomWriter w(false);
    const std::string name(200, 'N');
    w.Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20))
        .Add(0x0008, 0x0016, "UI", "12")
        .Add(0x0010, 0x0010, "PN", name);
    TempDir dir;
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)),
              (std::vector<Record>{El(0x0002, 0x0010, VRCode::UI, 20, std::string("1.2.840.10008.1.2.1\0", 20)),
                                   El(0x0008, 0x0016, VRCode::UI, 2, "12"), El(0x0010, 0x0010, VRCode::PN, 200, name),
                                   kEnd}));
}

struct ShortFileCase : vesk::test::NamedCase {
    Bytes content;
    std::vector<Record> expected;
};

class ReaderShortFile : public testing::TestWithParam<ShortFileCase> {};

TEST_P(ReaderShortFile, IsReadAsImplicitElementsFromOffsetZero)
{
    TempDir dir;
    std::string path = (dir.path() / "a.dcm").string();
    if (GetParam().content.empty()) {
        // DicomWriter::WriteFile hands fwrite a null pointer for no bytes.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    } else {
        DicomWriter w;
        w.Raw(GetParam().content);
        path = dir.Write("a.dcm", w);
    }
    EXPECT_EQ(ReadFile(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderShortFile,
                         testing::Values(ShortFileCase{"Empty", {}, {kEnd}},
                                         ShortFileCase{"FiveBytes", {0x08, 0x00, 0x16, 0x00, 0x02}, {kEnd}},
                                         ShortFileCase{"OneImplicitElement",
                                                       {0x08, 0x00, 0x16, 0x00, 0x02, 0x00, 0x00, 0x00, '1', '2'},
                                                       {El(0x0008, 0x0016, VRCode::UI, 2, "12"), kEnd}},
                                         // "DIC" at offset 128 of a 131-byte file is no prefix: sixteen
                                         // zero headers, (0000,0000) UL of length 0, and a cut header.
                                         ShortFileCase{"PrefixCutShort",
                                                       [] {
                                                           Bytes b(128, 0);
                                                           b.insert(b.end(), {'D', 'I', 'C'});
                                                           return b;
                                                       }(),
                                                       [] {
                                                           std::vector<Record> r(16, El(0x0000, 0x0000, VRCode::UL, 0));
                                                           r.push_back(kEnd);
                                                           return r;
                                                       }()}),
                         vesk::test::CaseName());

// --- Headers and values ----------------------------------------------------

// Each case writes some records and then a sentinel element, which shows that
// the reader went on at the right place.
struct HeaderCase : vesk::test::NamedCase {
    bool explicit_vr;
    std::function<void(DicomWriter&)> write;
    std::vector<Record> expected;  // before the sentinel
};

class ReaderHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReaderHeader, DecodesTheHeaderAndGoesOnAfterTheValue)
{
    const HeaderCase& c = GetParam();
    DicomWriter w(c.explicit_vr);
    if (c.explicit_vr) w.Preamble();
    c.write(w);
    w.Add(0x0010, 0x0020, "LO", "ID");
    std::vector<Record> expected;
    if (c.explicit_vr) expected = {PreambleRec('\0'), kPrefix};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(El(0x0010, 0x0020, VRCode::LO, 2, "ID"));
    expected.push_back(kEnd);
    TempDir dir;
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderHeader,
    testing::Values(HeaderCase{"ShortLengthFFFFIsUndefined",
                               true,
                               [](DicomWriter& w) { w.Header(0x0008, 0x0070, "LO", 0xFFFF); },
                               {El(0x0008, 0x0070, VRCode::LO, -1)}},
                    HeaderCase{"UnknownVRTextUsesShortLength",
                               true,
                               [](DicomWriter& w) { w.Add(0x0009, 0x0010, "ZZ", "abcd"); },
                               {El(0x0009, 0x0010, VRCode::Unrecognized, 4, "abcd")}},
                    // Of the VRs the table does not name, those of the later
                    // standard have the long form.
                    HeaderCase{"LaterLongFormVRsUseLongLength",
                               true,
                               [](DicomWriter& w) {
                                   w.Add(0x7FE0, 0x0001, "OV", Bytes(8, 1)).Add(0x0008, 0x0119, "UC", "code");
                                   w.Add(0x0008, 0x0120, "UR", "http").Add(0x0009, 0x1001, "OF", "abcd");
                               },
                               {El(0x7FE0, 0x0001, VRCode::Unrecognized, 8, std::string(8, '\1')),
                                El(0x0008, 0x0119, VRCode::Unrecognized, 4, "code"),
                                El(0x0008, 0x0120, VRCode::Unrecognized, 4, "http"),
                                El(0x0009, 0x1001, VRCode::Unrecognized, 4, "abcd")}},
                    HeaderCase{"UTUsesLongLength",
                               true,
                               [](DicomWriter& w) { w.Add(0x0008, 0x0081, "UT", "text"); },
                               {El(0x0008, 0x0081, VRCode::UT, 4, "text")}},
                    HeaderCase{"UNUsesLongLength",
                               true,
                               [](DicomWriter& w) { w.Add(0x0009, 0x1010, "UN", "ab"); },
                               {El(0x0009, 0x1010, VRCode::UN, 2, "ab")}},
                    HeaderCase{"OWOfLengthZero",
                               true,
                               [](DicomWriter& w) { w.Add(0x7FE0, 0x0010, "OW", ""); },
                               {El(0x7FE0, 0x0010, VRCode::OW, 0)}},
                    HeaderCase{"ItemTagsHaveNoVR",
                               true,
                               [](DicomWriter& w) {
                                   w.Item(Bytes{'a', 'b'}).EndItem().EndSequence();
                               },
                               {El(0xFFFE, 0xE000, VRCode::UN, 2, "ab"), El(0xFFFE, 0xE00D, VRCode::UN, 0),
                                El(0xFFFE, 0xE0DD, VRCode::UN, 0)}},
                    HeaderCase{"ImplicitVRFromDictionary",
                               false,
                               [](DicomWriter& w) { w.Add(0x0008, 0x0060, "", "CT"); },
                               {El(0x0008, 0x0060, VRCode::CS, 2, "CT")}},
                    HeaderCase{"ImplicitUnknownTagIsUN",
                               false,
                               [](DicomWriter& w) { w.Add(0x0009, 0x1010, "", "ab"); },
                               {El(0x0009, 0x1010, VRCode::UN, 2, "ab")}},
                    HeaderCase{"ImplicitUndefinedLength",
                               false,
                               [](DicomWriter& w) { w.Header(0x0008, 0x0070, "", kUndefined); },
                               {El(0x0008, 0x0070, VRCode::LO, -1)}}),
    vesk::test::CaseName());

TEST(ReaderStream, SequenceOfDefinedLengthIsOneRecordWithItsContent)
{
    DicomWriter content(true);
    content.OpenItem().Add(0x0008, 0x1150, "UI", "11").Close();
    DicomWriter w = ExplicitFile();
    w.Add(0x0008, 0x1140, "SQ", content.bytes()).Add(0x0010, 0x0010, "PN", "Doe^");
    TempDir dir;
    EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)),
              (std::vector<Record>{PreambleRec('\0'), kPrefix, El(0x0008, 0x1140, VRCode::SQ, 18, Str(content.bytes())),
                                   El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"), kEnd}));
}

TEST(ReaderStream, SequenceOfUndefinedLengthGivesItsRecordsInFileOrder)
{
    for (const bool explicit_vr : {true, false}) {
        SCOPED_TRACE(explicit_vr ? "explicit" : "implicit");
        DicomWriter w(explicit_vr);
        if (explicit_vr) w.Preamble();
        w.BeginSequence(0x0008, 0x1140)
            .BeginItem()
            .Add(0x0008, 0x1150, "UI", "11")
            .EndItem()
            .Item(Bytes{'x', 'y'})
            .EndSequence()
            .Add(0x0010, 0x0010, "PN", "Doe^");
        std::vector<Record> expected;
        if (explicit_vr) expected = {PreambleRec('\0'), kPrefix};
        for (const Record& r : {El(0x0008, 0x1140, VRCode::SQ, -1), El(0xFFFE, 0xE000, VRCode::UN, -1),
                                El(0x0008, 0x1150, VRCode::UI, 2, "11"), El(0xFFFE, 0xE00D, VRCode::UN, 0),
                                El(0xFFFE, 0xE000, VRCode::UN, 2, "xy"), El(0xFFFE, 0xE0DD, VRCode::UN, 0),
                                El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"), kEnd})
            expected.push_back(r);
        TempDir dir;
        EXPECT_EQ(ReadFile(dir.Write("a.dcm", w)), expected);
    }
}

TEST(ReaderStream, RecordsCarryTheirFileOffsets)
{
    using List = std::vector<std::pair<std::int64_t, std::int64_t>>;
    auto offsets = [](const std::string& path) {
        CFileTagReader reader;
        EXPECT_TRUE(reader.Open(path.c_str()).IsSuccess());
        List out;
        for (CTag* t = nullptr; reader.ReadNextTag(&t).IsSuccess() && t->GetKind() != TagKind::NoTag;)
            out.emplace_back(vesk::detail::TagProbe::HeaderOffset(*t), t->GetValueOffset());
        return out;
    };
    DicomWriter with_prefix = ExplicitFile();
    with_prefix.Add(0x0008, 0x0016, "UI", "12").Add(0x7FE0, 0x0010, "OB", "ab");
    DicomWriter bare(false);
    bare.Add(0x0008, 0x0016, "UI", "12").Add(0x0010, 0x0010, "PN", "Doe^");
    TempDir dir;
    // Preamble, prefix, short-form and long-form elements.
    EXPECT_EQ(offsets(dir.Write("a.dcm", with_prefix)), (List{{0, 0}, {132, 0}, {132, 140}, {142, 154}}));
    EXPECT_EQ(offsets(dir.Write("b.dcm", bare)), (List{{0, 8}, {10, 18}}));
}

// --- The end of the file inside a record ------------------------------------

struct CutCase : vesk::test::NamedCase {
    bool explicit_vr;
    std::function<void(DicomWriter&)> write;
    std::vector<Record> expected;  // after the preamble and prefix, if any
};

class ReaderCut : public testing::TestWithParam<CutCase> {};

TEST_P(ReaderCut, EndOfFileInsideARecord)
{
    const CutCase& c = GetParam();
    DicomWriter w(c.explicit_vr);
    if (c.explicit_vr) w.Preamble();
    w.Add(0x0008, 0x0016, "UI", "12");
    c.write(w);
    std::vector<Record> expected;
    if (c.explicit_vr) expected = {PreambleRec('\0'), kPrefix};
    expected.push_back(El(0x0008, 0x0016, VRCode::UI, 2, "12"));
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    TempDir dir;
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(dir.Write("a.dcm", w).c_str()).IsSuccess());
    EXPECT_EQ(ReadAll(reader), expected);
    CTag* t = nullptr;
    EXPECT_TRUE(reader.ReadNextTag(&t).IsSuccess());
    EXPECT_EQ(t->GetKind(), TagKind::NoTag);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderCut,
    testing::Values(
        CutCase{"ValueCutShort",
                true,
                [](DicomWriter& w) { w.Header(0x0010, 0x0010, "PN", 10).Raw("abc"); },
                {BrokenRec(0x0010, 0x0010, VRCode::PN, "abc", 10), kEnd}},
        CutCase{"NoValueBytesLeft",
                true,
                [](DicomWriter& w) { w.Header(0x0010, 0x0010, "PN", 4); },
                {BrokenRec(0x0010, 0x0010, VRCode::PN, "", 4), kEnd}},
        CutCase{"ImplicitValueCutShort",
                false,
                [](DicomWriter& w) { w.Header(0x0010, 0x0010, "", 10).Raw("abc"); },
                {BrokenRec(0x0010, 0x0010, VRCode::PN, "abc", 10), kEnd}},
        // Far more declared than the file holds: the bytes left, nothing more.
        CutCase{"HugeDeclaredLength",
                true,
                [](DicomWriter& w) { w.Header(0x7FE0, 0x0010, "OB", 0x7FFFFFF0).Raw("0123456789ab"); },
                {BrokenRec(0x7FE0, 0x0010, VRCode::OB, "0123456789ab", 0x7FFFFFF0), kEnd}},
        CutCase{"ImplicitHugeDeclaredLength",
                false,
                [](DicomWriter& w) { w.Header(0x7FE0, 0x0010, "", 0x7FFFFFF0).Raw("0123"); },
                {BrokenRec(0x7FE0, 0x0010, VRCode::OB, "0123", 0x7FFFFFF0), kEnd}},
        CutCase{"InsideEightByteHeader", true, [](DicomWriter& w) { w.U16(0x0010).U16(0x0010).Raw("P"); }, {kEnd}},
        // The tag was read; the 32-bit length of the long form was not.
        CutCase{"InsideLongLength",
                true,
                [](DicomWriter& w) { w.U16(0x7FE0).U16(0x0010).Raw("OB").U16(0).U16(0x0010); },
                {Record{TagKind::NoTag, 0x7FE0, 0x0010, VRCode::UN, 0, ""}}}),
    vesk::test::CaseName());

// --- Open, close and the reader's state -------------------------------------

TEST(ReaderOpen, ReadWithoutOpenFileFails)
{
    CFileTagReader reader;
    CTag* t = nullptr;
    const CResult r = reader.ReadNextTag(&t);
    EXPECT_EQ(r.GetCode(), 4);
    EXPECT_EQ(r.GetFirstMessage(), vesk::text::kFileNotOpen);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetKind(), TagKind::NoTag);
}

TEST(ReaderOpen, PathThatIsNotARegularFileFailsWithCode1)
{
    TempDir dir;
    const std::string missing = (dir.path() / "missing.dcm").string();
    const std::string folder = dir.path().string();
    for (const std::string& path : {missing, folder}) {
        SCOPED_TRACE(path);
        CFileTagReader reader;
        const CResult r = reader.Open(path.c_str());
        EXPECT_EQ(r.GetCode(), 1);
        EXPECT_EQ(r.GetFirstMessage(), vesk::text::kOpenFailed);
        CTag* t = nullptr;
        EXPECT_EQ(reader.ReadNextTag(&t).GetFirstMessage(), vesk::text::kFileNotOpen);
    }
}

TEST(ReaderOpen, SecondOpenFailsAndTheFirstFileReadsOn)
{
    DicomWriter first = ExplicitFile();
    first.Add(0x0010, 0x0010, "PN", "Doe^");
    DicomWriter second = ExplicitFile();
    second.Add(0x0010, 0x0020, "LO", "ID");
    TempDir dir;
    const std::string a = dir.Write("a.dcm", first);
    const std::string b = dir.Write("b.dcm", second);
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(a.c_str()).IsSuccess());
    CTag* t = nullptr;
    ASSERT_TRUE(reader.ReadNextTag(&t).IsSuccess());
    ASSERT_EQ(t->GetKind(), TagKind::Preamble);

    const CResult r = reader.Open(b.c_str());
    EXPECT_EQ(r.GetCode(), 4);
    EXPECT_EQ(r.GetFirstMessage(), vesk::text::kAlreadyOpen);
    EXPECT_EQ(ReadAll(reader), (std::vector<Record>{kPrefix, El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"), kEnd}));
}

TEST(ReaderOpen, CloseEndsReadingAndReopenStartsAfresh)
{
    // The first file switches to implicit VR; the next open restores explicit.
    DicomWriter implicit_file = ExplicitFile();
    implicit_file.Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2\0", 18))
        .SetExplicit(false)
        .Add(0x0010, 0x0010, "PN", "Doe^");
    DicomWriter explicit_file = ExplicitFile();
    explicit_file.Add(0x0010, 0x0010, "PN", "Roe^");
    TempDir dir;
    const std::string a = dir.Write("a.dcm", implicit_file);
    const std::string b = dir.Write("b.dcm", explicit_file);

    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(a.c_str()).IsSuccess());
    const std::vector<Record> records = ReadAll(reader);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[3], El(0x0010, 0x0010, VRCode::PN, 4, "Doe^"));
    EXPECT_TRUE(reader.Close().IsSuccess());
    CTag* t = nullptr;
    EXPECT_EQ(reader.ReadNextTag(&t).GetFirstMessage(), vesk::text::kFileNotOpen);
    EXPECT_TRUE(reader.Close().IsSuccess());

    ASSERT_TRUE(reader.Open(b.c_str()).IsSuccess());
    EXPECT_EQ(ReadAll(reader),
              (std::vector<Record>{PreambleRec('\0'), kPrefix, El(0x0010, 0x0010, VRCode::PN, 4, "Roe^"), kEnd}));
    reader.Close();
    ASSERT_TRUE(reader.Open(a.c_str()).IsSuccess());
    EXPECT_EQ(ReadAll(reader), records);
}

TEST(ReaderOpen, StageOutsideItsThreeValuesFails)
{
    DicomWriter w = ExplicitFile();
    w.Add(0x0010, 0x0010, "PN", "Doe^");
    TempDir dir;
    const std::string path = dir.Write("a.dcm", w);
    for (const std::int32_t stage : {3, -1}) {
        SCOPED_TRACE(stage);
        CFileTagReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()).IsSuccess());
        vesk::detail::FileTagReaderProbe::SetStage(reader, stage);
        CTag* t = nullptr;
        const CResult r = reader.ReadNextTag(&t);
        EXPECT_EQ(r.GetCode(), 4);
        EXPECT_EQ(r.GetFirstMessage(), vesk::text::kBadReaderState);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetKind(), TagKind::NoTag);
    }
}

}  // namespace
