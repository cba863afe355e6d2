// Hostile input: every truncation of real files, extreme length fields in
// every place a length can be, sequences nested far too deep, items where
// elements belong and elements where items belong, images too large for
// their pixel data or the bitmap, extreme window texts, the peak memory of
// vesk_dump on big hostile files, and that vesk_dump writes nothing.
//
// Trees are compared as one string: "(gggg,eeee)VR:length=value" per element
// node (the value only for non-SQ nodes with bytes), items as "[{...}{...}]".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dump/dump_element_list.h"
#include "platform/message_box.h"
#include "tests/child_process.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"
#include "tests/tree_text.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/perser.h"
#include "vesk/dicom/tag.h"
#include "vesk/image/messages.h"
#include "viewer/image_loading.h"
#include "viewer/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::TempDir;
using Bytes = DicomWriter::Bytes;

constexpr std::uint32_t kUndefined = DicomWriter::kUndefined;  // -1
constexpr std::uint32_t kMinusTwo = 0xFFFFFFFE;
constexpr std::uint32_t kHuge = 0x7FFFFFFF;
constexpr std::uint32_t kTopBit = 0x80000000;

const char kPydicomFiles[] = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// --- Helpers ---------------------------------------------------------------

using vesk::test::Dump;
using vesk::test::Render;
using vesk::test::ValueText;

using vesk::test::BrokenReport;
using vesk::test::LoadBytes;
using vesk::test::Loaded;
using vesk::test::LoadWith;
using vesk::test::NewFile;

using vesk::test::ChildOptions;
using vesk::test::ChildRun;
using vesk::test::ReadBytes;
using vesk::test::ReadText;
using vesk::test::RunChild;

// A file of explicit VR little endian after preamble and prefix, or a bare
// implicit-VR data set.
void Lead(DicomWriter& w)
{
    w.Add(0x0008, 0x0016, "UI", "12");
}
void Trail(DicomWriter& w)
{
    w.Add(0x0010, 0x0020, "LO", "ID");
}
const char kLead[] = "(0008,0016)UI:2=12";
const char kTrail[] = "(0010,0020)LO:2=ID";

std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

// --- Every truncation of real files --------------------------------------

// The value, VR and length of two nodes agree, items aside.
bool SameNode(const CElement* a, const CElement* b)
{
    return a->GetGroup() == b->GetGroup() && a->GetElement() == b->GetElement() && a->GetVR() == b->GetVR() &&
           a->GetLength() == b->GetLength() &&
           std::memcmp(a->GetValue(), b->GetValue(),
                       static_cast<std::size_t>(std::max<std::int64_t>(a->GetLength(), 0))) == 0;
}

std::vector<const CElement*> Nodes(const CElement* head)
{
    std::vector<const CElement*> nodes;
    for (const CElement* p = head->GetNext(); p && p->GetKind() == NodeKind::ElementNode; p = p->GetNext())
        nodes.push_back(p);
    return nodes;
}

bool SameList(const CElement* a, const CElement* b);

bool SameItems(const CElement* a, const CElement* b)
{
    if (a->GetSequenceCount() != b->GetSequenceCount()) return false;
    for (int i = 0; i < a->GetSequenceCount(); ++i)
        if (!SameList(a->zGetSequence(i), b->zGetSequence(i))) return false;
    return true;
}

bool SameList(const CElement* a, const CElement* b)
{
    const auto na = Nodes(a);
    const auto nb = Nodes(b);
    if (na.size() != nb.size()) return false;
    for (std::size_t i = 0; i < na.size(); ++i)
        if (!SameNode(na[i], nb[i]) || !SameItems(na[i], nb[i])) return false;
    return true;
}

// The list `cut` is what a reader of the first bytes of `full`'s file sees:
// the nodes of `full` up to some node, all equal, the last of them perhaps
// with fewer items, its last item in turn such a prefix.
bool IsPrefixList(const CElement* cut, const CElement* full)
{
    const auto nc = Nodes(cut);
    const auto nf = Nodes(full);
    if (nc.size() > nf.size()) return false;
    for (std::size_t i = 0; i < nc.size(); ++i) {
        if (!SameNode(nc[i], nf[i])) return false;
        if (i + 1 < nc.size()) {
            if (!SameItems(nc[i], nf[i])) return false;
            continue;
        }
        const int items = nc[i]->GetSequenceCount();
        if (items > nf[i]->GetSequenceCount()) return false;
        for (int j = 0; j < items; ++j) {
            const bool last = j + 1 == items;
            if (last ? !IsPrefixList(nc[i]->zGetSequence(j), nf[i]->zGetSequence(j))
                     : !SameList(nc[i]->zGetSequence(j), nf[i]->zGetSequence(j)))
                return false;
        }
    }
    return true;
}

std::uint16_t U16At(const Bytes& b, std::int64_t at)
{
    return static_cast<std::uint16_t>(b[static_cast<std::size_t>(at)] | b[static_cast<std::size_t>(at) + 1] << 8);
}

// A report of the value cut by the end of the first `size` bytes of `file`:
// the record's header lies right before the bytes read, those bytes end at
// the cut, and the declared length reaches beyond it.
struct Report {
    int declared = 0;
    int got = 0;
};

::testing::AssertionResult IsReportOfTheCut(const std::string& out, const Bytes& file, std::int64_t size,
                                            Report* report)
{
    const std::string head = std::string(vesk::text::kBrokenTag) + "\n";
    if (out.compare(0, head.size(), head) != 0) return ::testing::AssertionFailure() << "no report head";
    unsigned group = 0, element = 0;
    int vr = 0;
    if (std::sscanf(out.c_str() + head.size(), "(%4x,%4x) [%d] %d(%d)", &group, &element, &vr, &report->declared,
                    &report->got) != 5)
        return ::testing::AssertionFailure() << "unreadable report";
    const std::int64_t value_start = size - report->got;
    if (report->got < 0 || report->got >= report->declared || value_start < 8)
        return ::testing::AssertionFailure() << "lengths do not fit the cut";
    char line[64];
    std::snprintf(line, sizeof line, "(%04x,%04x) [%d] %8d(%8d)  ", group, element, vr, report->declared, report->got);
    std::string expected = head + line;
    for (int i = 0; i < std::min(report->got, 8); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", file[static_cast<std::size_t>(value_start + i)]);
        expected += hex;
    }
    expected += "\n";
    if (out != expected) return ::testing::AssertionFailure() << "report is not of the file's bytes:\n" << expected;
    // An 8-byte header, or the 12-byte explicit one with a 32-bit length.
    const bool at8 = U16At(file, value_start - 8) == group && U16At(file, value_start - 6) == element;
    const bool at12 =
        value_start >= 12 && U16At(file, value_start - 12) == group && U16At(file, value_start - 10) == element;
    if (!at8 && !at12) return ::testing::AssertionFailure() << "no header of that tag before the bytes read";
    return ::testing::AssertionSuccess();
}

struct CutFile {
    const char* name;
    bool prefixed;       // 128-byte preamble and "DICM"
    std::int64_t dense;  // every offset below this, then every `stride`-th
    std::int64_t stride;
};

TEST(HostileTruncation, EveryCutOfARealFileIsAPrefixOfItsTree)
{
    const CutFile files[] = {
        {"rtstruct.dcm", false, INT64_MAX, 1},  // bare implicit VR, private sequences of undefined length
        {"reportsi.dcm", true, INT64_MAX, 1},   // explicit VR, sequences of undefined length six deep
        // Explicit VR, a sequence of defined length, 32 KB of pixel data.
        {"CT_small.dcm", true, 7000, 37},
    };
    for (const CutFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string source = std::string(kPydicomFiles) + f.name;
        ASSERT_TRUE(std::filesystem::is_regular_file(source)) << source << " is missing: install python3-pydicom";
        const Bytes bytes = ReadBytes(source);
        // Cut before the end of the prefix, the file is read as implicit VR
        // from byte 0. A preamble of zeros is one (0000,0000) element of
        // length 0 after another; any other preamble here (a TIFF header)
        // starts with a header whose length runs past byte 132.
        bool zero_preamble = false;
        std::int64_t preamble_length = 0;
        if (f.prefixed) {
            ASSERT_GE(bytes.size(), 132u);
            ASSERT_EQ(std::string(bytes.begin() + 128, bytes.begin() + 132), "DICM");
            zero_preamble = std::all_of(bytes.begin(), bytes.begin() + 128, [](std::uint8_t b) { return b == 0; });
            preamble_length = static_cast<std::int64_t>(U16At(bytes, 4)) | static_cast<std::int64_t>(U16At(bytes, 6))
                                                                               << 16;
            ASSERT_TRUE(zero_preamble || preamble_length > 124);
        }

        TempDir dir;
        DicomWriter copy;
        copy.Raw(bytes);
        const std::string path = dir.Write("cut.dcm", copy);
        CDicomFile full;
        const Loaded whole = LoadWith(full, path);
        ASSERT_EQ(whole.result.GetCode(), 0) << whole.result.GetFirstMessage();
        ASSERT_EQ(whole.out, "");
        const std::string full_dump = Dump(full.GetRoot());
        ASSERT_FALSE(full_dump.empty());

        CDicomFile file;
        const auto size = static_cast<std::int64_t>(bytes.size());
        // The cut examined before this one, a longer one.
        std::int64_t later_n = size;
        std::string later_dump = full_dump;
        Report later_report{};
        bool later_broken = false;
        int broken = 0;
        for (std::int64_t n = size - 1; n >= 0; --n) {
            if (n >= f.dense && n % f.stride != 0) continue;
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(n));
            SCOPED_TRACE("first " + std::to_string(n) + " bytes");
            testing::internal::CaptureStdout();
            const CResult r = file.Load(path.c_str());
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_EQ(r.GetCode(), 0) << r.GetFirstMessage();
            const std::string dump = Dump(file.GetRoot());

            if (f.prefixed && n < 132) {
                if (zero_preamble) {
                    EXPECT_EQ(out, "");
                    EXPECT_EQ(dump, n < 8 ? "" : "(0000,0000) [UL]        0 \n");
                } else {
                    EXPECT_EQ(dump, "");
                    Report report{};
                    if (n < 8) {
                        EXPECT_EQ(out, "");
                    } else {
                        EXPECT_TRUE(IsReportOfTheCut(out, bytes, n, &report)) << out;
                        EXPECT_EQ(report.declared, preamble_length);
                    }
                }
                continue;
            }
            ASSERT_TRUE(IsPrefixList(file.GetRoot(), full.GetRoot()));
            ASSERT_EQ(full_dump.compare(0, dump.size(), dump), 0) << dump;
            ASSERT_TRUE(dump.empty() || dump.back() == '\n');
            ASSERT_LE(dump.size(), later_dump.size());

            Report report{};
            const bool is_broken = !out.empty();
            if (is_broken) {
                ++broken;
                ASSERT_TRUE(IsReportOfTheCut(out, bytes, n, &report)) << out;
            }
            if (later_n == n + 1) {
                // One byte more completed the value: that cut has the
                // element (or item) and no report.
                if (is_broken && report.got + 1 == report.declared) {
                    EXPECT_FALSE(later_broken);
                    EXPECT_GT(later_dump.size(), dump.size());
                }
                // A cut a byte later inside a value with bytes read lies in
                // the same value.
                if (later_broken && later_report.got > 0) {
                    EXPECT_TRUE(is_broken);
                    EXPECT_EQ(report.declared, later_report.declared);
                    EXPECT_EQ(report.got + 1, later_report.got);
                }
            }
            later_n = n;
            later_dump = dump;
            later_report = report;
            later_broken = is_broken;
        }
        // Most cuts fall inside a value.
        EXPECT_GT(broken, 0);
    }
}

// --- Extreme length fields ----------------------------------------------

struct Outcome {
    int code;
    const char* message;  // first message of a failure
    std::string tree;
    std::string out;  // report on standard output
};

struct LengthCase : vesk::test::NamedCase {
    bool explicit_vr;
    // Writes the data set with `length` in the length field under test.
    std::function<void(DicomWriter&, std::uint32_t length)> write;
    // 0x7FFFFFFF; every length up to 0xFFFFFFFE is a byte count, cut by the
    // end of the file in the same way, the report naming the length.
    Outcome huge;
    Outcome undefined;  // 0xFFFFFFFF
};

class HostileLength : public testing::TestWithParam<LengthCase> {};

TEST_P(HostileLength, GivesTheTreeAndReport)
{
    const LengthCase& c = GetParam();
    for (const std::uint32_t length : {kHuge, kTopBit, kMinusTwo, kUndefined}) {
        char name[16];
        std::snprintf(name, sizeof name, "0x%08X", length);
        SCOPED_TRACE(name);
        Outcome expected = length == kUndefined ? c.undefined : c.huge;
        const std::string huge_text = std::to_string(kHuge) + "(";
        if (const std::size_t at = expected.out.find(huge_text); at != std::string::npos && length != kHuge)
            expected.out.replace(at, huge_text.size(), std::to_string(length) + "(");
        DicomWriter w = NewFile(c.explicit_vr);
        c.write(w, length);
        const Loaded loaded = LoadBytes(w);
        EXPECT_EQ(loaded.result.GetCode(), expected.code);
        if (expected.message) {
            EXPECT_EQ(loaded.result.GetFirstMessage(), expected.message);
        }
        EXPECT_EQ(loaded.tree, expected.tree);
        EXPECT_EQ(loaded.out, expected.out);
    }
}

// The element under test, of the given VR ("" in implicit VR), between the
// lead and the trailing (0010,0020).
std::function<void(DicomWriter&, std::uint32_t)> Element(std::uint16_t group, std::uint16_t element, const char* vr)
{
    return [=](DicomWriter& w, std::uint32_t length) {
        Lead(w);
        w.Header(group, element, vr, length);
        Trail(w);
    };
}

// A long explicit element of this VR: 0x7FFFFFFF runs over the trailing
// element's 10 bytes to the end; 0xFFFFFFFF is given per VR.
LengthCase LongExplicit(const char* vr, VRCode code, Outcome undefined)
{
    const std::string v(vr);
    char report[96];
    std::snprintf(report, sizeof report, "(0009,1010) [%d] 2147483647(      10)  10 00 20 00 4c 4f 02 00 ",
                  static_cast<int>(code));
    return {vr, true, Element(0x0009, 0x1010, vr), {0, nullptr, kLead, BrokenReport(report)}, std::move(undefined)};
}

// An implicit element: its 8-byte header, then the trailing element's 10
// bytes, 10 00 20 00 02 00 00 00 49 44.
LengthCase Implicit(const char* name, std::uint16_t group, std::uint16_t element, VRCode code, Outcome undefined)
{
    char report[96];
    std::snprintf(report, sizeof report, "(%04x,%04x) [%d] 2147483647(      10)  10 00 20 00 02 00 00 00 ", group,
                  element, static_cast<int>(code));
    return {name, false, Element(group, element, ""), {0, nullptr, kLead, BrokenReport(report)}, std::move(undefined)};
}

std::vector<LengthCase> LengthCases()
{
    const char* no_item = vesk::text::kNoItemDelimiter;
    std::vector<LengthCase> cases;
    // Explicit long form. OB and OW of undefined length are encapsulated:
    // the trailing element goes into their one item, up to the end.
    cases.push_back(
        LongExplicit("OB", VRCode::OB, {0, nullptr, Join({kLead, "(0009,1010)OB:-1[{(0010,0020)LO:2=ID}]"}), ""}));
    cases.push_back(
        LongExplicit("OW", VRCode::OW, {0, nullptr, Join({kLead, "(0009,1010)OW:-1[{(0010,0020)LO:2=ID}]"}), ""}));
    // UT holds no items: the trailing element is its sibling.
    cases.push_back(LongExplicit("UT", VRCode::UT, {0, nullptr, Join({kLead, "(0009,1010)UT:-1", kTrail}), ""}));
    // UN of undefined length is a sequence of implicit VR content: the
    // trailing element's "LO" 02 00 become its length, 0x24F4C, of which
    // the two bytes "ID" are there.
    cases.push_back(LongExplicit(
        "UN", VRCode::UN,
        {0, nullptr, Join({kLead, "(0009,1010)UN:-1"}), BrokenReport("(0010,0020) [11]   151372(       2)  49 44 ")}));
    cases.push_back(LongExplicit("SQ", VRCode::SQ, {4, no_item, Join({kLead, "(0009,1010)SQ:-1"}), ""}));

    // Implicit VR, the VR from the dictionary.
    cases.push_back(Implicit("ImplicitPN", 0x0010, 0x0010, VRCode::PN,
                             {0, nullptr, Join({kLead, "(0010,0010)PN:-1", kTrail}), ""}));
    cases.push_back(Implicit("ImplicitUnknownTag", 0x0009, 0x1010, VRCode::UN,
                             {4, no_item, Join({kLead, "(0009,1010)UN:-1"}), ""}));
    cases.push_back(
        Implicit("ImplicitSQ", 0x0008, 0x1140, VRCode::SQ, {4, no_item, Join({kLead, "(0008,1140)SQ:-1"}), ""}));
    cases.push_back(Implicit("ImplicitPixelDataOB", 0x7FE0, 0x0010, VRCode::OB,
                             {0, nullptr, Join({kLead, "(7FE0,0010)OB:-1[{(0010,0020)LO:2=ID}]"}), ""}));

    // An item of a sequence of undefined length, followed by (0008,1150)
    // "11", its item delimiter, the sequence delimiter and the trailing
    // element: 36 bytes. An item of no bytes is empty, and (0008,1150) is
    // then met where the next item belongs.
    for (const bool explicit_vr : {true, false}) {
        const char* first_bytes = explicit_vr ? "08 00 50 11 55 49 02 00 " : "08 00 50 11 02 00 00 00 ";
        cases.push_back({explicit_vr ? "ItemOfUndefinedSequence" : "ItemOfUndefinedSequenceImplicit",
                         explicit_vr,
                         [](DicomWriter& w, std::uint32_t length) {
                             Lead(w);
                             w.BeginSequence(0x0008, 0x1140).Header(0xFFFE, 0xE000, "", length);
                             w.Add(0x0008, 0x1150, "UI", "11").EndItem().EndSequence();
                             Trail(w);
                         },
                         {0, nullptr, Join({kLead, "(0008,1140)SQ:-1"}),
                          BrokenReport(std::string("(fffe,e000) [0] 2147483647(      36)  ") + first_bytes)},
                         {0, nullptr, Join({kLead, "(0008,1140)SQ:-1[{(0008,1150)UI:2=11}]", kTrail}), ""}});
    }
    // An item of a sequence of defined length 18: the item header and
    // (0008,1150) "11". The item ends with its sequence's bytes.
    cases.push_back({"ItemOfDefinedSequence",
                     true,
                     [](DicomWriter& w, std::uint32_t length) {
                         Lead(w);
                         w.OpenSequence(0x0008, 0x1140).Header(0xFFFE, 0xE000, "", length);
                         w.Add(0x0008, 0x1150, "UI", "11").Close();
                         Trail(w);
                     },
                     {0, nullptr, Join({kLead, "(0008,1140)SQ:18", kTrail}),
                      BrokenReport("(fffe,e000) [0] 2147483647(      10)  08 00 50 11 55 49 02 00 ")},
                     {0, nullptr, Join({kLead, "(0008,1140)SQ:18[{(0008,1150)UI:2=11}]", kTrail}), ""}});
    // A fragment of encapsulated pixel data after an empty offset table,
    // then the sequence delimiter and (7FE1,0010): 18 bytes.
    cases.push_back(
        {"EncapsulatedFragment",
         true,
         [](DicomWriter& w, std::uint32_t length) {
             Lead(w);
             w.BeginSequence(0x7FE0, 0x0010, "OB").Item({}).Header(0xFFFE, 0xE000, "", length);
             w.EndSequence().Add(0x7FE1, 0x0010, "LO", "ID");
         },
         {0, nullptr, Join({kLead, "(7FE0,0010)OB:-1[{(FFFE,E000)UN:0}]"}),
          BrokenReport("(fffe,e000) [0] 2147483647(      18)  fe ff dd e0 00 00 00 00 ")},
         {0, nullptr, Join({kLead, "(7FE0,0010)OB:-1[{(FFFE,E000)UN:-1 (FFFE,E0DD)UN:0}] (7FE1,0010)LO:2=ID"}), ""}});
    // The first element of the meta group, then (0002,0002) "12" and the
    // trailing element: 20 bytes. Group 0002 is read explicit in both files.
    for (const bool explicit_vr : {true, false}) {
        cases.push_back(
            {explicit_vr ? "MetaElement" : "MetaElementOfBareFile",
             explicit_vr,
             [](DicomWriter& w, std::uint32_t length) {
                 w.Header(0x0002, 0x0001, "OB", length).Add(0x0002, 0x0002, "UI", "12");
                 Trail(w);
             },
             {0, nullptr, "", BrokenReport("(0002,0001) [13] 2147483647(      20)  02 00 02 00 55 49 02 00 ")},
             {0, nullptr, "(0002,0001)OB:-1[{(0002,0002)UI:2=12 (0010,0020)LO:2=ID}]", ""}});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileLength, testing::ValuesIn(LengthCases()), vesk::test::CaseName());

// --- Nesting far too deep -------------------------------------------------

constexpr std::uint16_t kPadGroup = 0x0009;
constexpr std::uint16_t kPadElement = 0x1000;
constexpr std::uint16_t kNestGroup = 0x0009;
constexpr std::uint16_t kNestElement = 0x1010;
constexpr std::uint32_t kPadBytes = 8000000;

// About 10 MB: an 8 MB OB value, then 100,000 sequences of undefined length,
// each in the one item of the one before, never closed.
DicomWriter DeepUndefinedNest()
{
    DicomWriter w = NewFile(true);
    w.Add(kPadGroup, kPadElement, "OB", Bytes(kPadBytes, 0x5A));
    for (int i = 0; i < 100000; ++i) w.BeginSequence(kNestGroup, kNestElement, "SQ").BeginItem();
    return w;
}

// `levels` sequences of defined length, each in the one item of the one
// before; the innermost item holds (0008,1150) and `pad` bytes of OB.
DicomWriter DefinedNest(int levels, std::size_t pad)
{
    DicomWriter w = NewFile(true);
    for (int i = 0; i < levels; ++i) w.OpenSequence(kNestGroup, kNestElement, "SQ").OpenItem();
    w.Add(0x0008, 0x1150, "UI", "11");
    if (pad) w.Add(kPadGroup, kPadElement, "OB", Bytes(pad, 0x5A));
    for (int i = 0; i < levels; ++i) w.Close().Close();
    return w;
}

// The nest sequences met going down item 0; each but the last has one item.
int NestChain(const CElement* list, const CElement** last)
{
    int chain = 0;
    *last = nullptr;
    while (const CElement* sq = const_cast<CElement*>(list)->SearchElement(kNestGroup, kNestElement)) {
        ++chain;
        *last = sq;
        if (sq->GetSequenceCount() == 0) break;
        EXPECT_EQ(sq->GetSequenceCount(), 1) << "at sequence " << chain;
        list = sq->zGetSequence(0);
    }
    return chain;
}

TEST(HostileNesting, HundredThousandUndefinedLevelsStopAtLevel257)
{
    TempDir dir;
    const DicomWriter w = DeepUndefinedNest();
    ASSERT_GT(w.bytes().size(), 9500000u);
    const std::string path = dir.Write("deep.dcm", w);

    CDicomFile file;
    testing::internal::CaptureStdout();
    const CResult r = file.Load(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(r.GetCode(), 4);
    EXPECT_EQ(r.GetFirstMessage(), vesk::text::kNestingTooDeep);
    // The pad, and 256 levels of items: the 257th sequence has its node but
    // no item.
    const CElement* pad = file.GetRoot()->SearchElement(kPadGroup, kPadElement);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetLength(), static_cast<int>(kPadBytes));
    EXPECT_EQ(pad->GetValue()[kPadBytes - 1], 0x5A);
    const CElement* last = nullptr;
    EXPECT_EQ(NestChain(file.GetRoot(), &last), CPerser::kMaxNesting + 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetLength(), -1);

    const std::string out = (dir.path() / "stdout").string();
    const ChildRun run = RunChild({VESK_DUMP, path}, {out, {}, 0});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(out), std::string(vesk::text::kNestingTooDeep) + "\n");
}

TEST(HostileNesting, ThreeHundredDefinedLevelsStopAtLevel257)
{
    TempDir dir;
    const std::string path = dir.Write("deep.dcm", DefinedNest(300, 0));
    CDicomFile file;
    const Loaded loaded = LoadWith(file, path);
    EXPECT_EQ(loaded.result.GetCode(), 4);
    EXPECT_EQ(loaded.result.GetFirstMessage(), vesk::text::kNestingTooDeep);
    EXPECT_EQ(loaded.out, "");
    const CElement* last = nullptr;
    EXPECT_EQ(NestChain(file.GetRoot(), &last), CPerser::kMaxNesting + 1);
    ASSERT_NE(last, nullptr);
    // The 257th sequence keeps its content as its value: 43 levels of
    // 20-byte headers and the 10-byte (0008,1150), less its own 12.
    EXPECT_EQ(last->GetLength(), (300 - 256) * 20 + 10 - 12);

    const std::string out = (dir.path() / "stdout").string();
    const ChildRun run = RunChild({VESK_DUMP, path}, {out, {}, 0});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadText(out), std::string(vesk::text::kNestingTooDeep) + "\n");
}

// Defined lengths nest up to the guard whatever the size of what they hold,
// and the dump shows every level and the value inside.
TEST(HostileNesting, DefinedLevelsUpToTheGuardDumpInFull)
{
    const struct {
        int levels;
        std::size_t pad;
    } cases[] = {{CPerser::kMaxNesting, 64 * 1024}, {12, 5600 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        TempDir dir;
        const std::string path = dir.Write("nest.dcm", DefinedNest(c.levels, c.pad));
        const std::string out = (dir.path() / "stdout").string();
        const ChildRun run = RunChild({VESK_DUMP, path}, {out, {}, 0});
        EXPECT_EQ(run.status, 0);
        const std::string text = ReadText(out);
        std::size_t sequences = 0;
        for (std::size_t at = text.find("(0009,1010) [SQ]"); at != std::string::npos;
             at = text.find("(0009,1010) [SQ]", at + 1))
            ++sequences;
        EXPECT_EQ(sequences, static_cast<std::size_t>(c.levels));
        char pad_line[80];
        std::snprintf(pad_line, sizeof pad_line, "(0009,1000) [OB] %8zu 5a 5a 5a 5a 5a 5a 5a 5a \n", c.pad);
        EXPECT_NE(text.find(pad_line), std::string::npos) << pad_line;
    }
}

// --- Items where elements belong, elements where items belong -----------

struct PlacementCase : vesk::test::NamedCase {
    std::function<void(DicomWriter&)> write;  // after the lead
    int code;
    std::string tree;
};

class HostilePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(HostilePlacement, KeepsTheTreeBuiltSoFar)
{
    const PlacementCase& c = GetParam();
    DicomWriter w = NewFile(true);
    Lead(w);
    c.write(w);
    const Loaded loaded = LoadBytes(w);
    EXPECT_EQ(loaded.result.GetCode(), c.code);
    if (c.code != 0) {
        EXPECT_EQ(loaded.result.GetFirstMessage(), vesk::text::kNoItemDelimiter);
    }
    EXPECT_EQ(loaded.tree, c.tree);
    EXPECT_EQ(loaded.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostilePlacement,
    testing::Values(
        // An item tag among elements is an element of VR UN; of undefined
        // length it holds nothing, and its item delimiter ends the top level:
        // the trailing element is never read.
        PlacementCase{"ItemAtTopLevel",
                      [](DicomWriter& w) {
                          w.BeginItem().Add(0x0010, 0x0010, "PN", "Doe^").EndItem();
                          Trail(w);
                      },
                      0, Join({kLead, "(0010,0010)PN:4=Doe^ (FFFE,E000)UN:-1"})},
        PlacementCase{"DefinedItemAtTopLevel",
                      [](DicomWriter& w) {
                          w.Item(Bytes{'a', 'b'});
                          Trail(w);
                      },
                      0, Join({kLead, kTrail, "(FFFE,E000)UN:2=ab"})},
        PlacementCase{"SequenceDelimiterAtTopLevel",
                      [](DicomWriter& w) {
                          w.EndSequence();
                          Trail(w);
                      },
                      0, Join({kLead, kTrail, "(FFFE,E0DD)UN:0"})},
        // The inner item's delimiter closes the outer item; the outer
        // item's delimiter is then met where an item belongs.
        PlacementCase{"ItemInsideAnItem",
                      [](DicomWriter& w) {
                          w.BeginSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", "11");
                          w.BeginItem().Add(0x0008, 0x1155, "UI", "22").EndItem().EndItem().EndSequence();
                          Trail(w);
                      },
                      4, Join({kLead, "(0008,1140)SQ:-1[{(0008,1150)UI:2=11 (0008,1155)UI:2=22 (FFFE,E000)UN:-1}]"})},
        PlacementCase{"DefinedItemInsideADefinedItem",
                      [](DicomWriter& w) {
                          w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "UI", "11");
                          w.Item(Bytes{'a', 'b'}).Close().Close();
                          Trail(w);
                      },
                      0, Join({kLead, "(0008,1140)SQ:28[{(0008,1150)UI:2=11 (FFFE,E000)UN:2=ab}]", kTrail})},
        PlacementCase{"ElementInsteadOfTheFirstItem",
                      [](DicomWriter& w) {
                          w.BeginSequence(0x0008, 0x1140).Add(0x0008, 0x1150, "UI", "11").EndSequence();
                          Trail(w);
                      },
                      4, Join({kLead, "(0008,1140)SQ:-1"})},
        PlacementCase{"ElementAfterAnItem",
                      [](DicomWriter& w) {
                          w.BeginSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", "11").EndItem();
                          w.Add(0x0008, 0x1155, "UI", "22").EndSequence();
                          Trail(w);
                      },
                      4, Join({kLead, "(0008,1140)SQ:-1[{(0008,1150)UI:2=11}]"})},
        PlacementCase{"ElementInsideADefinedSequence",
                      [](DicomWriter& w) {
                          w.OpenSequence(0x0008, 0x1140).Add(0x0008, 0x1150, "UI", "11").Close();
                          Trail(w);
                      },
                      4, Join({kLead, "(0008,1140)SQ:10"})},
        PlacementCase{"ItemDelimiterInsteadOfAnItem",
                      [](DicomWriter& w) {
                          w.BeginSequence(0x0008, 0x1140).EndItem().EndSequence();
                          Trail(w);
                      },
                      4, Join({kLead, "(0008,1140)SQ:-1"})},
        PlacementCase{"ElementInsideAnUnknownSequence",
                      [](DicomWriter& w) {
                          w.BeginSequence(0x0009, 0x1010, "UN").SetExplicit(false).Add(0x0008, 0x1150, "", "11");
                          w.SetExplicit(true).EndSequence();
                          Trail(w);
                      },
                      4, Join({kLead, "(0009,1010)UN:-1"})}),
    vesk::test::CaseName());

// --- Images too large, window texts out of range -------------------------

struct ImageFields {
    std::uint16_t columns = 3;
    std::uint16_t rows = 2;
    std::uint16_t bits = 16;
    std::uint16_t samples = 1;
    std::uint16_t representation = 1;
    bool bits_stored = true;
    Bytes pixels;
    std::uint32_t pixel_length = 0;  // the declared length when not 0
    bool encapsulated = false;
    const char* photometric = nullptr;
    const char* center = nullptr;
    const char* width = nullptr;
};

std::string WriteImage(const TempDir& dir, const ImageFields& s)
{
    DicomWriter w = NewFile(true);
    w.AddU16(0x0028, 0x0002, s.samples);
    if (s.photometric) w.Add(0x0028, 0x0004, "CS", s.photometric);
    w.AddU16(0x0028, 0x0010, s.rows).AddU16(0x0028, 0x0011, s.columns).AddU16(0x0028, 0x0100, s.bits);
    if (s.bits_stored) w.AddU16(0x0028, 0x0101, s.bits);
    w.AddU16(0x0028, 0x0103, s.representation);
    if (s.center) w.Add(0x0028, 0x1050, "DS", s.center);
    if (s.width) w.Add(0x0028, 0x1051, "DS", s.width);
    if (s.encapsulated) {
        w.BeginSequence(0x7FE0, 0x0010, "OB").Item({}).Item(s.pixels).EndSequence();
    } else if (s.pixel_length) {
        w.Header(0x7FE0, 0x0010, "OW", s.pixel_length).Raw(s.pixels);
    } else {
        w.Add(0x7FE0, 0x0010, "OW", s.pixels);
    }
    return dir.Write("image.dcm", w);
}

class HostileImage : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHandler([this](const char* text) { shown.emplace_back(text); });
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    void Load(const ImageFields& fields)
    {
        shown.clear();
        testing::internal::CaptureStdout();
        LoadImageFile(WriteImage(dir, fields).c_str());
        out = testing::internal::GetCapturedStdout();
    }

    TempDir dir;
    std::vector<std::string> shown;
    std::string out;
};

TEST_F(HostileImage, RefusalsInTheirOrder)
{
    using vesk::text::kCompressedPixels;
    using vesk::text::kImageTooLarge;
    using vesk::text::kMissingTags;
    using vesk::text::kPixelsTooShort;
    struct Case {
        const char* name;
        std::function<void(ImageFields&)> change;
        const char* message;
        std::string report = "";  // of a broken pixel value
    };
    auto size = [](std::uint16_t columns, std::uint16_t rows, std::uint16_t bits, std::uint16_t samples) {
        return [=](ImageFields& s) {
            s.columns = columns;
            s.rows = rows;
            s.bits = bits;
            s.samples = samples;
            s.pixels = Bytes{1, 2};
        };
    };
    const Case cases[] = {
        // 2 x 65535 x 65535 = 8589672450 pixel bytes, beyond INT_MAX.
        {"65535 x 65535 x 16 bits", size(65535, 65535, 16, 1), kImageTooLarge},
        // 3 x 65535 x 65535 = 12884508675.
        {"65535 x 65535 x 3 x 8 bits", size(65535, 65535, 8, 3), kImageTooLarge},
        // Missing tags, then compressed, then too large, then too short.
        {"too large, no bits stored",
         [&](ImageFields& s) {
             size(65535, 65535, 16, 1)(s);
             s.bits_stored = false;
         },
         kMissingTags},
        {"too large, compressed",
         [&](ImageFields& s) {
             size(65535, 65535, 16, 1)(s);
             s.encapsulated = true;
         },
         kCompressedPixels},
        // Bitmap rows of 196608 bytes: 10922 rows are 2147352576 bytes, which
        // fit, so the 2-byte value is too short; 10923 rows are 2147549184.
        {"bitmap just fits", size(65535, 10922, 8, 1), kPixelsTooShort},
        {"bitmap one row too many", size(65535, 10923, 8, 1), kImageTooLarge},
        // A pixel value declared longer than the file is a broken record and
        // no element at all.
        {"pixel data past the end",
         [&](ImageFields& s) {
             size(65535, 65535, 16, 1)(s);
             s.pixel_length = kHuge;
         },
         kMissingTags, BrokenReport("(7fe0,0010) [14] 2147483647(       2)  01 02 ")},
        // 0xFFFFFFFE is a byte count like any other, cut by the end.
        {"pixel data of length 0xFFFFFFFE",
         [&](ImageFields& s) {
             s.pixels = {};
             s.pixel_length = kMinusTwo;
         },
         kMissingTags, BrokenReport("(7fe0,0010) [14] 4294967294(       0)  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFields fields;
        c.change(fields);
        Load(fields);
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
        EXPECT_EQ(GetLoadedImage(), nullptr);
        EXPECT_EQ(out, c.report);
    }
}

// Signed 16-bit samples, 3 x 2: the top row -32768, -1, 0; the bottom row
// 1, 128, 32767. The bitmap has rows of 12 bytes, 3 of them padding, and the
// bottom row first.
TEST_F(HostileImage, ExtremeWindowsConvertInsideTheBitmap)
{
    const Bytes pixels = {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 0xFF, 0x7F};
    struct Case {
        const char* center;
        const char* width;
        const char* photometric;
        int expected_center;
        int expected_width;
        std::uint8_t mapped[6];  // of -32768, -1, 0, 1, 128, 32767
    };
    // A width of 0 or less: above 0 is 255, up to 0 is 0 (inverted: below 0
    // is 255). Width INT_MAX about centre 128: every 16-bit sample lies
    // within 4210000 of the ramp's middle, (v - low) * 255 / width = 127.
    const Case cases[] = {
        {nullptr, "0", nullptr, 128, 0, {0, 0, 0, 255, 255, 255}},
        {nullptr, "-1", nullptr, 128, -1, {0, 0, 0, 255, 255, 255}},
        {nullptr, "2147483647", nullptr, 128, INT_MAX, {127, 127, 127, 127, 127, 127}},
        {nullptr, "1e400", nullptr, 128, INT_MAX, {127, 127, 127, 127, 127, 127}},
        {nullptr, "-", nullptr, 128, 0, {0, 0, 0, 255, 255, 255}},
        {nullptr, "nan", nullptr, 128, 0, {0, 0, 0, 255, 255, 255}},
        {"nan", "0", "MONOCHROME1", 0, 0, {255, 255, 0, 0, 0, 0}},
        // The window lies wholly above or below every sample.
        {"1e400", "2147483647", nullptr, INT_MAX, INT_MAX, {0, 0, 0, 0, 0, 0}},
        {"-1e400", "2147483647", nullptr, INT_MIN, INT_MAX, {255, 255, 255, 255, 255, 255}},
        {"-1e400", "1e400", "MONOCHROME1", INT_MIN, INT_MAX, {0, 0, 0, 0, 0, 0}},
        {"1e400", "-1e400", nullptr, INT_MAX, INT_MIN, {0, 0, 0, 255, 255, 255}},
    };
    constexpr std::uint8_t M = 0xA5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.center ? c.center : "(no centre)") + " / " + c.width);
        ImageFields fields;
        fields.pixels = pixels;
        fields.center = c.center;
        fields.width = c.width;
        fields.photometric = c.photometric;
        Load(fields);
        ASSERT_EQ(shown, std::vector<std::string>{});
        ASSERT_EQ(out, "");
        CDIBitsConverter* image = GetLoadedImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWindowCenter(), c.expected_center);
        EXPECT_EQ(image->GetWindowWidth(), c.expected_width);
        ASSERT_EQ(image->GetDIBSize(), 24);
        // Exactly the bitmap's size, so that any stray store is caught.
        std::unique_ptr<std::uint8_t[]> dib(new std::uint8_t[24]);
        std::fill_n(dib.get(), 24, M);
        ASSERT_TRUE(image->ConvertToDIB(dib.get()).IsSuccess());
        const std::uint8_t* m = c.mapped;
        const Bytes expected = {m[3], m[3], m[3], m[4], m[4], m[4], m[5], m[5], m[5], M, M, M,
                                m[0], m[0], m[0], m[1], m[1], m[1], m[2], m[2], m[2], M, M, M};
        EXPECT_EQ(Bytes(dib.get(), dib.get() + 24), expected);
    }
}

// --- Peak memory of vesk_dump ---------------------------------------------

// Allowance above the peak of a dump of a tiny file, beyond the file's size:
// 100,000 element nodes take about 20 MB of tree.
constexpr long kAllowanceKb = 24 * 1024;
// No run may even reserve 1 GB: a value of 0x7FFFFFFF bytes allocated in
// full would fail.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

// 100,000 elements of group 0011 to 0017, each group's elements written
// before the lower group's, and in each group from high element numbers to
// low; every tenth writes an earlier tag again, with a value of its own.
DicomWriter OutOfOrderTags(std::vector<std::string>* dump)
{
    struct Entry {
        std::uint16_t group, element;
        std::string value;
    };
    std::vector<Entry> created;
    DicomWriter w = NewFile(true);
    int written = 0;
    for (std::uint16_t group = 0x0017; group >= 0x0011; group -= 2) {
        for (int element = 0x7FFF; element >= 0 && written < 100000; --element) {
            const std::string value = std::to_string(written % 100);
            const std::string text = value.size() % 2 ? value + " " : value;
            if (written % 10 == 9) {
                Entry& again = created[created.size() / 2];
                again.value = text;
                w.Add(again.group, again.element, "LO", text);
            } else {
                created.push_back({group, static_cast<std::uint16_t>(element), text});
                w.Add(group, static_cast<std::uint16_t>(element), "LO", text);
            }
            ++written;
        }
    }
    // The list: ascending groups, within a group in the order of creation.
    std::stable_sort(created.begin(), created.end(), [](const Entry& a, const Entry& b) { return a.group < b.group; });
    for (const Entry& e : created) {
        char line[64];
        std::snprintf(line, sizeof line, "(%04x,%04x) [LO] %8d ", e.group, e.element, static_cast<int>(e.value.size()));
        std::string text = line;
        for (const char ch : e.value) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(ch));
            text += hex;
        }
        dump->push_back(text + "\n");
    }
    return w;
}

TEST(HostileOrder, HundredThousandTagsOutOfOrderKeepGroupOrderAndFirstPlaces)
{
    std::vector<std::string> lines;
    TempDir dir;
    const std::string path = dir.Write("unordered.dcm", OutOfOrderTags(&lines));
    CDicomFile file;
    ASSERT_EQ(file.Load(path.c_str()).GetCode(), 0);
    std::string expected;
    for (const std::string& line : lines) expected += line;
    EXPECT_EQ(lines.size(), 90000u);
    EXPECT_TRUE(Dump(file.GetRoot()) == expected);
}

TEST(HostileMemory, DumpPeakStaysNearTheFileSize)
{
#ifdef VESK_SANITIZED
    GTEST_SKIP() << "resident sizes of a sanitizer build say nothing about the program's";
#else
    TempDir dir;
    // Each file is written and its bytes dropped before any run.
    struct Case {
        const char* name;
        std::function<DicomWriter()> make;
        int status;
        std::string path;
        long file_kb = 0;
    };
    Case cases[] = {
        {"nest", DeepUndefinedNest, 1, {}, 0},
        {"huge",
         [] {
             DicomWriter w = NewFile(true);
             Lead(w);
             w.Header(0x7FE0, 0x0010, "OB", kHuge).Raw(Bytes(10000000, 0x5A));
             return w;
         },
         0,
         {},
         0},
        {"unordered",
         [] {
             std::vector<std::string> unused;
             return OutOfOrderTags(&unused);
         },
         0,
         {},
         0},
        // Sequences of defined length around a large value: the content is
        // held once, every level points into it.
        {"defined-nest", [] { return DefinedNest(200, 256 * 1024); }, 0, {}, 0},
        {"defined-nest-256", [] { return DefinedNest(256, 64 * 1024); }, 0, {}, 0},
        {"defined-nest-12", [] { return DefinedNest(12, 5600 * 1024); }, 0, {}, 0},
    };
    for (Case& c : cases) {
        const DicomWriter w = c.make();
        c.path = dir.Write(std::string(c.name) + ".dcm", w);
        c.file_kb = static_cast<long>(w.bytes().size() / 1024);
    }
    DicomWriter tiny = NewFile(true);
    Lead(tiny);
    const ChildRun baseline = RunChild({VESK_DUMP, dir.Write("tiny.dcm", tiny)}, {"/dev/null", {}, kAddressSpace});
    ASSERT_EQ(baseline.status, 0);
    ASSERT_GT(baseline.max_rss_kb, 0);
    std::printf("peak of a dump of a tiny file: %ld KB\n", baseline.max_rss_kb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = RunChild({VESK_DUMP, c.path}, {"/dev/null", {}, kAddressSpace});
        EXPECT_EQ(run.status, c.status);
        std::printf("%s: file %ld KB, peak %ld KB\n", c.name, c.file_kb, run.max_rss_kb);
        EXPECT_LE(run.max_rss_kb, baseline.max_rss_kb + c.file_kb + kAllowanceKb)
            << "peak " << run.max_rss_kb << " KB, tiny file " << baseline.max_rss_kb << " KB, file " << c.file_kb
            << " KB";
    }
#endif
}

// --- Nothing is written ---------------------------------------------------

bool HasProgram(const char* path)
{
    return ::access(path, X_OK) == 0;
}

std::set<std::string> Listing(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(HostileReadOnly, DumpOfAReadOnlyFileChangesNothing)
{
    TempDir dir;
    TempDir scratch;
    DicomWriter w = NewFile(true);
    Lead(w);
    Trail(w);
    const std::string path = dir.Write("ro.dcm", w);
    // A time stamp long past, which a write of the file now would replace.
    const struct timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::set<std::string> names = Listing(dir.path());

    const std::string out = (scratch.path() / "stdout").string();
    const ChildRun run = RunChild({VESK_DUMP, path}, {out, {}, 0});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadText(out),
              "(0008,0016) [UI]        2 31 32 \n"
              "(0010,0020) [LO]        2 49 44 \n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(path), w.bytes());
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(Listing(dir.path()), names);

    const char kStrace[] = "/usr/bin/strace";
    if (!HasProgram(kStrace)) {
        std::printf("strace is not installed: the open flags are not checked\n");
        return;
    }
    const std::string log = (scratch.path() / "strace.log").string();
    // LeakSanitizer cannot run under ptrace.
    const ChildRun traced = RunChild({kStrace, "-f", "-e", "trace=open,openat", "-o", log, VESK_DUMP, path},
                                     {"/dev/null", {"ASAN_OPTIONS=detect_leaks=0"}, 0});
    ASSERT_EQ(traced.status, 0) << ReadText(log);
    std::istringstream lines(ReadText(log));
    int opens = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("open") == std::string::npos) continue;
        const bool writes = line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
                            line.find("O_CREAT") != std::string::npos || line.find("O_TRUNC") != std::string::npos;
        EXPECT_FALSE(writes) << line;
        if (line.find("\"" + path + "\"") != std::string::npos) {
            ++opens;
            EXPECT_NE(line.find("O_RDONLY"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(opens, 1);
}

}  // namespace
