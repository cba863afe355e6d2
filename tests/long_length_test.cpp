// Value lengths as the format declares them, from 2 GiB up to 0xFFFFFFFE:
// byte counts in every header form and byte order, the value left in the
// file and the element after it read, or the value cut by the end of the
// file reported with the bytes there; the dump prints them unsigned. The
// large files are sparse: the value is a hole but for its first bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/test_support.h"
#include "tests/tree_text.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"

namespace {

using vesk::DicomWriter;
using vesk::test::BrokenReport;
using vesk::test::TempDir;

struct Form {
    const char* name;
    bool explicit_vr;
    bool big_endian;
    const char* syntax;
    const char* vr_text;     // of the element under test, as the dump prints it
    const char* fake_bytes;  // the first eight bytes of its value, as the dump prints them
};

const Form kForms[] = {
    {"ExplicitLittle", true, false, "1.2.840.10008.1.2.1", "OB", "10 00 10 00 50 4e 04 00 "},
    {"ExplicitBig", true, true, "1.2.840.10008.1.2.2", "OB", "00 10 00 10 50 4e 00 04 "},
    {"ImplicitLittle", false, false, "1.2.840.10008.1.2", "UN", "10 00 10 00 04 00 00 00 "},
};

// The meta group, then the header of (0009,1010) OB (UN in implicit VR)
// of `length` bytes, whose value begins with an element of its own:
// (0010,0010) "Fake".
DicomWriter Head(const Form& form, std::uint32_t length)
{
    DicomWriter w(true);
    w.Preamble().Add(0x0002, 0x0010, "UI", std::string(form.syntax) + '\0');
    w.SetExplicit(form.explicit_vr).SetBigEndian(form.big_endian);
    w.Header(0x0009, 0x1010, form.explicit_vr ? "OB" : "", length).Add(0x0010, 0x0010, "PN", "Fake");
    return w;
}

// (0010,0010) "Real" in the form's encoding.
DicomWriter Tail(const Form& form)
{
    DicomWriter w(form.explicit_vr);
    w.SetBigEndian(form.big_endian).Add(0x0010, 0x0010, "PN", "Real");
    return w;
}

// The head's bytes, then `tail` at byte `at`, the rest a hole.
std::string WriteSparse(const TempDir& dir, const DicomWriter& head, std::int64_t at, const DicomWriter& tail)
{
    const std::string path = (dir.path() / "long.dcm").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    std::fwrite(head.bytes().data(), 1, head.bytes().size(), f);
    ::fseeko(f, static_cast<off_t>(at), SEEK_SET);
    std::fwrite(tail.bytes().data(), 1, tail.bytes().size(), f);
    std::fclose(f);
    return path;
}

class LongLength : public testing::TestWithParam<Form> {};

TEST_P(LongLength, ValueInTheFileIsPassedOver)
{
    const Form& form = GetParam();
    for (const std::uint32_t length : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(length);
        const DicomWriter head = Head(form, length);
        const std::int64_t value_start = static_cast<std::int64_t>(head.bytes().size()) - 12;
        TempDir dir;
        const std::string path = WriteSparse(dir, head, value_start + length, Tail(form));
        CDicomFile file;
        const vesk::test::Loaded loaded = [&] {
            vesk::test::Loaded l;
            testing::internal::CaptureStdout();
            l.result = file.Load(path.c_str());
            l.out = testing::internal::GetCapturedStdout();
            return l;
        }();
        ASSERT_TRUE(loaded.result.IsSuccess()) << loaded.result.GetFirstMessage();
        EXPECT_EQ(loaded.out, "");
        const CElement* value = file.GetRoot()->SearchElement(0x0009, 0x1010);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetLength(), static_cast<std::int64_t>(length));
        // The name is the one after the value, not the one inside it.
        const CElement* name = file.GetRoot()->SearchElement(0x0010, 0x0010);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetText(), "Real");
        const std::string dump = vesk::test::Dump(file.GetRoot());
        const std::string line =
            std::string("(0009,1010) [") + form.vr_text + "] " + std::to_string(length) + " " + form.fake_bytes + "\n";
        EXPECT_NE(dump.find(line), std::string::npos) << dump;
        // The last bytes of the value are there too: the hole's zeros.
        std::uint8_t last[4] = {1, 1, 1, 1};
        ASSERT_TRUE(value->CopyValue(length - 4, last, sizeof last).IsSuccess());
        EXPECT_EQ(std::vector<std::uint8_t>(last, last + 4), std::vector<std::uint8_t>(4, 0));
    }
}

TEST_P(LongLength, ValueCutByTheEndIsBroken)
{
    const Form& form = GetParam();
    for (const std::uint32_t length : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(length);
        char report[96];
        std::snprintf(report, sizeof report, "(0009,1010) [%d] %10u(      12)  %s", form.explicit_vr ? 13 : 0, length,
                      form.fake_bytes);
        const vesk::test::Loaded loaded = vesk::test::LoadBytes(Head(form, length));
        EXPECT_TRUE(loaded.result.IsSuccess());
        EXPECT_EQ(loaded.out, BrokenReport(report));
        EXPECT_EQ(loaded.tree.find("(0009,1010)"), std::string::npos) << loaded.tree;
        EXPECT_EQ(loaded.tree.find("(0010,0010)"), std::string::npos) << loaded.tree;
    }
}

// A sequence, and an item of a sequence of undefined length, of such a
// length are cut by the end in the same way.
TEST_P(LongLength, SequencesAndItemsCutByTheEndAreBroken)
{
    const Form& form = GetParam();
    for (const std::uint32_t length : {0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(length);
        for (const bool item : {false, true}) {
            DicomWriter w(true);
            w.Preamble().Add(0x0002, 0x0010, "UI", std::string(form.syntax) + '\0');
            w.SetExplicit(form.explicit_vr).SetBigEndian(form.big_endian);
            if (item) {
                w.BeginSequence(0x0008, 0x1140).Header(0xFFFE, 0xE000, "", length);
            } else {
                w.Header(0x0008, 0x1140, form.explicit_vr ? "SQ" : "", length);
            }
            w.Add(0x0008, 0x1150, "UI", "11");
            char line[96];
            std::snprintf(line, sizeof line, "(%s) [%d] %10u(      10)  ", item ? "fffe,e000" : "0008,1140",
                          item ? 0 : 18, length);
            const vesk::test::Loaded loaded = vesk::test::LoadBytes(w);
            EXPECT_TRUE(loaded.result.IsSuccess());
            // The report's line goes on with the bytes that are there.
            const std::string report = BrokenReport(line);
            EXPECT_EQ(loaded.out.compare(0, report.size() - 1, report, 0, report.size() - 1), 0) << loaded.out;
            EXPECT_EQ(loaded.tree.find("(0008,1150)"), std::string::npos) << loaded.tree;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, LongLength, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& test_case) {
                             return std::string(test_case.param.name);
                         });

}  // namespace
