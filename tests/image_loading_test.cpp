// LoadImageFile and GetLoadedImage: the image attributes taken from a file,
// the window and flags, every refusal with its one message box, and a run
// over Debian's pydicom test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/frame_files.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/messages.h"
#include "vesk/image/display_window.h"
#include "vesk/image/messages.h"
#include "vesk/image/pixel_source.h"
#include "vesk/image/slider_range.h"
#include "viewer/frame_cache.h"
#include "viewer/image_loading.h"
#include "viewer/messages.h"
#include "viewer/pixel_readout.h"
#include "viewer/window_choices.h"

namespace {

using Bytes = vesk::DicomWriter::Bytes;

constexpr std::uint8_t kMarker = 0xA5;

constexpr std::uint32_t Tag(std::uint16_t group, std::uint16_t element)
{
    return static_cast<std::uint32_t>(group) << 16 | element;
}

constexpr std::uint32_t kSamplesPerPixel = Tag(0x0028, 0x0002);
constexpr std::uint32_t kPhotometric = Tag(0x0028, 0x0004);
constexpr std::uint32_t kRows = Tag(0x0028, 0x0010);
constexpr std::uint32_t kColumns = Tag(0x0028, 0x0011);
constexpr std::uint32_t kBitsAllocated = Tag(0x0028, 0x0100);
constexpr std::uint32_t kBitsStored = Tag(0x0028, 0x0101);
constexpr std::uint32_t kPixelRepresentation = Tag(0x0028, 0x0103);
constexpr std::uint32_t kWindowCenter = Tag(0x0028, 0x1050);
constexpr std::uint32_t kWindowWidth = Tag(0x0028, 0x1051);
constexpr std::uint32_t kRescaleIntercept = Tag(0x0028, 0x1052);
constexpr std::uint32_t kRescaleSlope = Tag(0x0028, 0x1053);
constexpr std::uint32_t kWindowExplanation = Tag(0x0028, 0x1055);
constexpr std::uint32_t kModality = Tag(0x0008, 0x0060);
constexpr std::uint32_t kNumberOfFrames = Tag(0x0028, 0x0008);
constexpr std::uint32_t kPixelData = Tag(0x7FE0, 0x0010);

const std::uint32_t kNumberTags[] = {
    kColumns, kRows, kBitsAllocated, kBitsStored, kSamplesPerPixel, kPixelRepresentation};

struct Value {
    std::string vr;
    Bytes bytes;
    // Undefined length: the bytes become one fragment after an empty offset
    // table, closed by a sequence delimiter; or, where given, each frame a
    // fragment of its own.
    bool encapsulated = false;
    std::vector<Bytes> frames = {};
};
// A data set by tag, written in tag order.
using DataSet = std::map<std::uint32_t, Value>;

Value Word(std::uint16_t v)
{
    return {"US", {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}};
}

Value Text(const char* vr, const std::string& text)
{
    return {vr, Bytes(text.begin(), text.end())};
}

// 2x2, 8 bits, one unsigned sample per pixel.
DataSet GreyImage()
{
    return {
        {kSamplesPerPixel, Word(1)},
        {kRows, Word(2)},
        {kColumns, Word(2)},
        {kBitsAllocated, Word(8)},
        {kBitsStored, Word(8)},
        {kPixelRepresentation, Word(0)},
        {kPixelData, {"OB", {0, 100, 200, 255}}},
    };
}

// `syntax`: a transfer syntax other than the plain one of `explicit_vr`.
vesk::DicomWriter Encode(const DataSet& data, bool explicit_vr, std::string syntax = {})
{
    if (syntax.empty()) syntax = explicit_vr ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2";
    vesk::DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", syntax + '\0');
    w.SetExplicit(explicit_vr);
    for (const auto& [tag, value] : data) {
        const auto group = static_cast<std::uint16_t>(tag >> 16);
        const auto element = static_cast<std::uint16_t>(tag);
        if (value.encapsulated) {
            w.Header(group, element, value.vr.c_str(), vesk::DicomWriter::kUndefined).Item({});
            for (const Bytes& fragment : value.frames.empty() ? std::vector<Bytes>{value.bytes} : value.frames)
                w.Item(fragment);
            w.EndSequence();
        } else {
            w.Add(group, element, value.vr.c_str(), value.bytes);
        }
    }
    return w;
}

class ImageLoadingTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHandler([this](const char* text) { shown.emplace_back(text); });
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    void Load(const DataSet& data, bool explicit_vr = true, const std::string& syntax = {})
    {
        shown.clear();
        LoadImageFile(dir.Write("image.dcm", Encode(data, explicit_vr, syntax)).c_str());
    }

    // The image's bitmap, after a successful conversion.
    Bytes Convert(CDIBitsConverter* image)
    {
        Bytes dib(static_cast<std::size_t>(image->GetDIBSize()), kMarker);
        EXPECT_TRUE(image->ConvertToDIB(dib.data()).IsSuccess());
        return dib;
    }

    vesk::test::TempDir dir;
    std::vector<std::string> shown;
};

using Messages = std::vector<std::string>;

TEST_F(ImageLoadingTest, GreyImageWithDefaultWindow)
{
    for (const bool explicit_vr : {true, false}) {
        SCOPED_TRACE(explicit_vr ? "explicit VR" : "implicit VR");
        Load(GreyImage(), explicit_vr);
        EXPECT_EQ(shown, Messages{});
        CDIBitsConverter* image = GetLoadedImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetColumns(), 2);
        EXPECT_EQ(image->GetRows(), 2);
        EXPECT_EQ(image->GetBitsStored(), 8);
        EXPECT_EQ(image->GetWindowCenter(), 128);
        EXPECT_EQ(image->GetWindowWidth(), 256);
        EXPECT_FALSE(image->IsNega());
        EXPECT_FALSE(image->IsSigned());
        // 128/256 maps v to v * 255 / 256: 0, 99, 199, 254; bottom row first.
        const std::uint8_t M = kMarker;
        EXPECT_EQ(Convert(image), (Bytes{199, 199, 199, 254, 254, 254, M, M, 0, 0, 0, 99, 99, 99, M, M}));
    }
}

// A buffer smaller than the frame is refused before a byte is written.
TEST_F(ImageLoadingTest, FrameBufferOfTheFramesSize)
{
    Load(GreyImage(), true);
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    ASSERT_NE(pixels, nullptr);
    const std::size_t bytes = pixels->GetDisplayLayout().frame.SampleBytes();
    Bytes samples(bytes + 1, kMarker);
    const CResult small = pixels->ReadFrame(0, samples.data(), bytes - 1);
    EXPECT_EQ(small.GetFirstMessage(), vesk::text::kFrameBufferTooSmall);
    EXPECT_EQ(samples, Bytes(bytes + 1, kMarker));
    EXPECT_TRUE(pixels->ReadFrame(0, samples.data(), bytes + 1).IsSuccess());
    EXPECT_EQ(samples.back(), kMarker);
    EXPECT_NE(samples.front(), kMarker);
}

// Only the first two bytes count, little endian, whatever the VR or length.
TEST_F(ImageLoadingTest, NumbersAreTheFirstLittleEndianWord)
{
    DataSet data = GreyImage();
    data[kColumns] = {"US", {0x02, 0x01, 0x09, 0x00}};  // 258, then a second value
    data[kRows] = {"SS", {0x01, 0x00}};
    data[kBitsStored] = {"UL", {0x0C, 0x00, 0x01, 0x00}};  // 12, not 65548
    data[kBitsAllocated] = {"OB", {0x08, 0x00, 0x10, 0x00}};
    data[kPixelData] = {"OB", Bytes(258, 7)};
    Load(data);
    EXPECT_EQ(shown, Messages{});
    CDIBitsConverter* image = GetLoadedImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetColumns(), 258);
    EXPECT_EQ(image->GetRows(), 1);
    EXPECT_EQ(image->GetBitsStored(), 12);
    EXPECT_EQ(image->GetDIBSize(), 776);  // 774 bytes padded to 776
}

TEST_F(ImageLoadingTest, LongerPixelValueShowsTheFirstFrame)
{
    DataSet data = GreyImage();
    data[kPixelData] = {"OB", {0, 100, 200, 255, 50, 50, 50, 50}};
    data[kWindowCenter] = Text("DS", "127");
    data[kWindowWidth] = Text("DS", "255");  // 0..254 map to themselves
    Load(data);
    EXPECT_EQ(shown, Messages{});
    CDIBitsConverter* image = GetLoadedImage();
    ASSERT_NE(image, nullptr);
    const std::uint8_t M = kMarker;
    EXPECT_EQ(Convert(image), (Bytes{200, 200, 200, 255, 255, 255, M, M, 0, 0, 0, 100, 100, 100, M, M}));
}

// The sign and the inversion reach the conversion: signed words -1 and 1
// under centre 0, width 2 (low -1, high 1), inverted.
TEST_F(ImageLoadingTest, SignedInvertedSixteenBitImage)
{
    DataSet data = GreyImage();
    data[kColumns] = Word(2);
    data[kRows] = Word(1);
    data[kBitsAllocated] = Word(16);
    data[kBitsStored] = Word(16);
    data[kPixelRepresentation] = Word(1);
    data[kPhotometric] = Text("CS", "MONOCHROME1 ");
    data[kWindowCenter] = Text("DS", "0");
    data[kWindowWidth] = Text("DS", "2");
    data[kPixelData] = {"OW", {0xFF, 0xFF, 0x01, 0x00}};
    Load(data);
    EXPECT_EQ(shown, Messages{});
    CDIBitsConverter* image = GetLoadedImage();
    ASSERT_NE(image, nullptr);
    const std::uint8_t M = kMarker;
    // Unsigned, 65535 would lie above the window and give 0.
    EXPECT_EQ(Convert(image), (Bytes{255, 255, 255, 0, 0, 0, M, M}));
}

TEST_F(ImageLoadingTest, WindowInversionAndSign)
{
    struct Case {
        const char* name;
        DataSet changes;
        int center, width;
        bool nega, is_signed;
    };
    const Case cases[] = {
        {"two values each",
         {{kWindowCenter, Text("DS", "40\\80")}, {kWindowWidth, Text("DS", "400\\800")}},
         40,
         400,
         false,
         false},
        {"centre truncated", {{kWindowCenter, Text("DS", "127.9")}}, 127, 256, false, false},
        {"negative half", {{kWindowCenter, Text("DS", "-0.5")}}, 0, 256, false, false},
        {"negative centre",
         {{kWindowCenter, Text("DS", "-100.7 ")}, {kWindowWidth, Text("DS", " +12.5e1")}},
         -100,
         125,
         false,
         false},
        {"empty width", {{kWindowWidth, Text("DS", "")}}, 128, 0, false, false},
        {"empty centre", {{kWindowCenter, Text("DS", "")}}, 0, 256, false, false},
        {"beyond 32 bits",
         {{kWindowCenter, Text("DS", "1e400")}, {kWindowWidth, Text("DS", "-1e400")}},
         INT_MAX,
         INT_MIN,
         false,
         false},
        {"no numbers", {{kWindowCenter, Text("DS", "nan")}, {kWindowWidth, Text("DS", "-")}}, 0, 0, false, false},
        {"hex and inf", {{kWindowCenter, Text("DS", "0x10")}, {kWindowWidth, Text("DS", "inf")}}, 0, 0, false, false},
        {"MONOCHROME1", {{kPhotometric, Text("CS", "MONOCHROME1 ")}}, 128, 256, true, false},
        {"MONOCHROME1 inside the text", {{kPhotometric, Text("CS", "XMONOCHROME12")}}, 128, 256, true, false},
        {"MONOCHROME2", {{kPhotometric, Text("CS", "MONOCHROME2 ")}}, 128, 256, false, false},
        {"RGB", {{kPhotometric, Text("CS", "RGB ")}}, 128, 256, false, false},
        {"pixel representation 1", {{kPixelRepresentation, Word(1)}}, 128, 256, false, true},
        {"pixel representation 2", {{kPixelRepresentation, Word(2)}}, 128, 256, false, false},
        {"pixel representation 257", {{kPixelRepresentation, Word(257)}}, 128, 256, false, false},
        // The sign is Pixel Representation's alone.
        {"rescale slope", {{kRescaleSlope, Text("DS", "1 ")}}, 128, 256, false, false},
        {"empty rescale intercept", {{kRescaleIntercept, Text("DS", "")}}, 128, 256, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet data = GreyImage();
        for (const auto& [tag, value] : c.changes) data[tag] = value;
        Load(data);
        EXPECT_EQ(shown, Messages{});
        CDIBitsConverter* image = GetLoadedImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWindowCenter(), c.center);
        EXPECT_EQ(image->GetWindowWidth(), c.width);
        EXPECT_EQ(image->IsNega(), c.nega);
        EXPECT_EQ(image->IsSigned(), c.is_signed);
    }
}

// 12 bits stored in 16, unsigned: a CT as scanners write it.
DataSet Ct12()
{
    DataSet data = GreyImage();
    data[kModality] = Text("CS", "CT");
    data[kBitsAllocated] = Word(16);
    data[kBitsStored] = Word(12);
    // 0, 1024 (0 HU), 4095, 2048
    data[kPixelData] = {"OW", {0x00, 0x00, 0x00, 0x04, 0xFF, 0x0F, 0x00, 0x08}};
    data[kRescaleIntercept] = Text("DS", "-1024 ");
    data[kRescaleSlope] = Text("DS", "1 ");
    data[kWindowCenter] = Text("DS", "40\\-600");
    data[kWindowWidth] = Text("DS", "400\\1500");
    data[kWindowExplanation] = Text("LO", "SOFT\\LUNG ");
    return data;
}

// The file's window is in modality units: the display takes it back to
// stored units by the rescale; the sign is Pixel Representation's alone;
// the panel's sliders stay in stored units.
TEST_F(ImageLoadingTest, WindowInTheFilesUnits)
{
    struct Case {
        const char* name;
        DataSet data;
        bool is_signed;
        int center, width;     // as the image takes them
        int minimum, maximum;  // of the centre slider
        int panel_center, panel_width;
        std::int32_t last_sample;  // the image's sample (1, 1)
        const char* status;        // the window pane's text
    };
    auto with = [](DataSet data, std::initializer_list<std::pair<const std::uint32_t, Value>> changes) {
        for (const auto& [tag, value] : changes) data[tag] = value;
        return data;
    };
    auto without = [](DataSet data, std::uint32_t tag) {
        data.erase(tag);
        return data;
    };
    const Bytes high16{0x00, 0x80, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x90};  // 32768, 65535, 16, 36864
    const DataSet grey16 =
        with(GreyImage(), {{kBitsAllocated, Word(16)}, {kBitsStored, Word(16)}, {kPixelData, {"OW", high16}}});
    const Case cases[] = {
        {"CT, intercept -1024", Ct12(), false, 1064, 400, 0, 4095, 1064, 400, 2048, "C 40  W 400 HU"},
        {"8 bits unsigned with slope 1 and intercept 0",
         with(GreyImage(),
              {{kRescaleSlope, Text("DS", "1")}, {kRescaleIntercept, Text("DS", "0")}, {kModality, Text("CS", "CT")}}),
         false, 128, 256, 0, 255, 128, 255, 255, "C 128  W 256 HU"},
        {"16 bits unsigned with slope 0.5",
         with(grey16, {{kRescaleSlope, Text("DS", "0.5")},
                       {kRescaleIntercept, Text("DS", "100")},
                       {kWindowCenter, Text("DS", "16484")},
                       {kWindowWidth, Text("DS", "1000.9")}}),
         false, 32768, 2001, 0, 65535, 32768, 2001, 36864, "C 16484  W 1000.5"},
        {"slope 0 counts as 1", with(Ct12(), {{kRescaleSlope, Text("DS", "0")}}), false, 1064, 400, 0, 4095, 1064, 400,
         2048, "C 40  W 400 HU"},
        {"empty slope counts as 1", with(Ct12(), {{kRescaleSlope, Text("DS", "")}}), false, 1064, 400, 0, 4095, 1064,
         400, 2048, "C 40  W 400 HU"},
        {"negative slope", with(Ct12(), {{kRescaleSlope, Text("DS", "-2")}, {kRescaleIntercept, Text("DS", "1000")}}),
         false, 480, 200, 0, 4095, 480, 200, 2048, "C 40  W 400 HU"},
        {"centre alone: the default width stays", without(Ct12(), kWindowWidth), false, 1064, 256, 0, 4095, 1064, 256,
         2048, "C 40  W 256 HU"},
        {"no window: the default stays", without(without(Ct12(), kWindowWidth), kWindowCenter), false, 128, 256, 0,
         4095, 128, 256, 2048, "C -896  W 256 HU"},
        {"Pixel Representation 1 without rescale",
         with(grey16, {{kPixelRepresentation, Word(1)},
                       {kWindowCenter, Text("DS", "-100.5")},
                       {kWindowWidth, Text("DS", "300")}}),
         true, -100, 300, -32768, 32767, -100, 300, -28672, "C -100  W 300"},
        {"colour keeps its window",
         with(GreyImage(), {{kSamplesPerPixel, Word(3)},
                            {kPhotometric, Text("CS", "RGB")},
                            {kPixelData, {"OB", Bytes(12, 9)}},
                            {kRescaleIntercept, Text("DS", "-1024")},
                            {kWindowCenter, Text("DS", "40")},
                            {kWindowWidth, Text("DS", "400")}}),
         false, 40, 400, 0, 255, 40, 255, 9, "C 40  W 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.data);
        EXPECT_EQ(shown, Messages{});
        CDIBitsConverter* image = GetLoadedImage();
        const vesk::CPixelSource* pixels = GetLoadedPixels();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->GetDescription().is_signed, c.is_signed);
        EXPECT_EQ(image->IsSigned(), c.is_signed);
        EXPECT_EQ(image->GetWindowCenter(), c.center);
        EXPECT_EQ(image->GetWindowWidth(), c.width);
        const vesk::SliderRange range = vesk::ComputeSliderRange(image->GetBitsStored(), image->IsSigned());
        EXPECT_EQ(range.minimum, c.minimum);
        EXPECT_EQ(range.maximum, c.maximum);
        const vesk::DisplayWindow panel = vesk::PanelWindow(*pixels);
        EXPECT_EQ(panel.center, c.panel_center);
        EXPECT_EQ(panel.width, c.panel_width);
        EXPECT_EQ(image->GetSample(1, 1, image->GetSamplesPerPixel() - 1), c.last_sample);
        EXPECT_EQ(vesk::WindowReadout(*pixels, image->GetWindowCenter(), image->GetWindowWidth()), c.status);
        // Higher stored values are lower modality values under a negative
        // slope: the picture is inverted.
        EXPECT_EQ(image->IsNega(), std::string(c.name) == "negative slope");
    }
}

// Each item's text and the window it gives, in the submenu's order.
TEST_F(ImageLoadingTest, WindowChoicesFollowTheFile)
{
    using Kind = vesk::WindowChoice::Kind;
    struct Item {
        std::string text;
        int center, width;  // as the image takes them
    };
    struct Case {
        const char* name;
        DataSet data;
        std::vector<Item> items;
    };
    DataSet no_window = GreyImage();
    DataSet named = GreyImage();
    named[kWindowCenter] = Text("DS", "100\\50\\7");
    named[kWindowWidth] = Text("DS", "20\\10");
    named[kWindowExplanation] = Text("LO", "A&B\\\x82\xa0");
    DataSet colour = named;
    colour[kSamplesPerPixel] = Word(3);
    colour[kPhotometric] = Text("CS", "RGB");
    colour[kPixelData] = {"OB", Bytes(12, 9)};
    DataSet ct_without_window = Ct12();
    ct_without_window.erase(kWindowCenter);
    ct_without_window.erase(kWindowWidth);
    DataSet many = GreyImage();
    std::string centers, widths;
    for (int i = 0; i < 40; ++i) {
        centers += (i ? "\\" : "") + std::to_string(i);
        widths += (i ? "\\" : "") + std::to_string(i + 1);
    }
    many[kWindowCenter] = Text("DS", centers);
    many[kWindowWidth] = Text("DS", widths);
    const std::string again = vesk::text::kFileWindowAgain, automatic = vesk::text::kAutoWindow;
    const std::string brain = vesk::text::kBrainWindow, soft = vesk::text::kSoftTissueWindow,
                      lung = vesk::text::kLungWindow, bone = vesk::text::kBoneWindow;
    const Case cases[] = {
        // Samples 0, 1024, 4095, 2048: min-max window centre 2048, width 4096.
        {"CT",
         Ct12(),
         {{"SOFT  40 / 400\tF2", 1064, 400},
          {"LUNG  -600 / 1500\tF3", 424, 1500},
          {brain + "  40 / 80\tF4", 1064, 80},
          {soft + "  40 / 400\tF5", 1064, 400},
          {lung + "  -600 / 1500\tF6", 424, 1500},
          {bone + "  400 / 1800\tF7", 1424, 1800},
          {automatic + "\tF8", 2048, 4096},
          {again + "\tF9", 1064, 400}}},
        {"CT without a window: automatic first",
         ct_without_window,
         {{automatic + "\tF2", 2048, 4096},
          {brain + "  40 / 80\tF3", 1064, 80},
          {soft + "  40 / 400\tF4", 1064, 400},
          {lung + "  -600 / 1500\tF5", 424, 1500},
          {bone + "  400 / 1800\tF6", 1424, 1800},
          {again + "\tF7", 128, 256}}},
        // Samples 0, 100, 200, 255.
        {"no window", no_window, {{automatic + "\tF2", 128, 256}, {again + "\tF3", 128, 256}}},
        {"pairs and names as a menu shows them",
         named,
         {{"A&&B  100 / 20\tF2", 100, 20},
          {"??  50 / 10\tF3", 50, 10},
          {automatic + "\tF4", 128, 256},
          {again + "\tF5", 100, 20}}},
        {"colour: no automatic window",
         colour,
         {{"A&&B  100 / 20\tF2", 100, 20}, {"??  50 / 10\tF3", 50, 10}, {again + "\tF4", 100, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.data);
        const vesk::CPixelSource* pixels = GetLoadedPixels();
        CDIBitsConverter* image = GetLoadedImage();
        ASSERT_NE(pixels, nullptr);
        const std::vector<vesk::WindowChoice> choices = vesk::WindowChoices(*pixels);
        ASSERT_EQ(choices.size(), c.items.size());
        for (std::size_t i = 0; i < choices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(choices[i].text, c.items[i].text);
            vesk::DisplayWindow window;
            std::int32_t lowest = 0, highest = 0;
            switch (choices[i].kind) {
            case Kind::Preset: window = vesk::StoredWindow(*pixels, choices[i].preset); break;
            case Kind::FileWindow: window = vesk::FileWindow(*pixels); break;
            case Kind::Auto:
                ASSERT_TRUE(image->GetSampleRange(lowest, highest));
                window = vesk::AutoWindow(*pixels, lowest, highest);
                break;
            }
            EXPECT_EQ(window.center, c.items[i].center);
            EXPECT_EQ(window.width, c.items[i].width);
        }
    }
    // However many windows a file holds, the submenu ends with its way back,
    // and only the first eight have keys.
    Load(many);
    ASSERT_NE(GetLoadedPixels(), nullptr);
    const std::vector<vesk::WindowChoice> choices = vesk::WindowChoices(*GetLoadedPixels());
    ASSERT_EQ(choices.size(), static_cast<std::size_t>(vesk::kMaxWindowChoices));
    EXPECT_EQ(choices.back().kind, Kind::FileWindow);
    EXPECT_EQ(choices[7].text, std::string(vesk::text::kFileWindowName) + " 8  7 / 8\tF9");
    EXPECT_EQ(choices[8].text, std::string(vesk::text::kFileWindowName) + " 9  8 / 9");
}

// Min-max windows in modality units, as the reference toolkit gives them,
// taken back to stored units.
TEST_F(ImageLoadingTest, AutomaticWindowSpansTheSamples)
{
    DataSet data = GreyImage();
    data[kBitsAllocated] = Word(16);
    data[kBitsStored] = Word(16);
    data[kPixelData] = {"OW", {10, 0, 20, 0, 15, 0, 12, 0}};
    data[kRescaleSlope] = Text("DS", "2");
    data[kRescaleIntercept] = Text("DS", "-10");
    Load(data);
    ASSERT_NE(GetLoadedImage(), nullptr);
    std::int32_t lowest = 0, highest = 0;
    ASSERT_TRUE(GetLoadedImage()->GetSampleRange(lowest, highest));
    EXPECT_EQ(lowest, 10);
    EXPECT_EQ(highest, 20);
    // Modality 10 to 30: centre 20.5, width 21; stored 15.25 and 10.5.
    const vesk::DisplayWindow window = vesk::AutoWindow(*GetLoadedPixels(), lowest, highest);
    EXPECT_EQ(window.center, 15);
    EXPECT_EQ(window.width, 10);
}

// A file the conversion refuses is a refused load, frames and all; a file
// whose first frame is damaged says so once and opens on the next.
TEST_F(ImageLoadingTest, RefusedAndDamagedFramesAtOpen)
{
    DataSet wide = GreyImage();
    wide[kBitsAllocated] = Word(32);
    wide[kBitsStored] = Word(32);
    wide[kNumberOfFrames] = Text("IS", "15");
    wide[kPixelData] = {"OB", Bytes(16 * 15, 1)};
    Load(wide);
    EXPECT_EQ(shown, Messages{vesk::text::kUnsupportedBits});
    EXPECT_EQ(GetLoadedImage(), nullptr);
    EXPECT_EQ(GetFrameCount(), 0);

    // RLE: one segment of a literal run of four bytes.
    const Bytes good = [] {
        Bytes frame(64, 0);
        frame[0] = 1;
        frame[4] = 64;
        for (const std::uint8_t b : {3, 10, 20, 30, 40, 0}) frame.push_back(b);
        return frame;
    }();
    DataSet damaged = GreyImage();
    damaged[kNumberOfFrames] = Text("IS", "3");
    damaged[kPixelData] = {"OB", {}, true, {Bytes(good.begin(), good.begin() + 10), good, good}};
    Load(damaged, true, "1.2.840.10008.1.2.5");
    EXPECT_EQ(shown, Messages{vesk::text::kUndecodableFrame});
    ASSERT_NE(GetLoadedImage(), nullptr);
    EXPECT_EQ(GetShownFrame(), 1);
    EXPECT_EQ(GetLoadedImage()->GetSample(1, 1, 0), 40);
    shown.clear();
    EXPECT_TRUE(ShowFrame(0));
    EXPECT_EQ(shown, Messages{});
    EXPECT_EQ(GetLoadedImage(), nullptr);
}

// The images of a study: a frame of one file, then of another, then another
// frame of the first, each read as it is asked for; what cannot be shown
// is returned, never said; the cache is asked first and given what is read.
TEST_F(ImageLoadingTest, StudyImagesComeFromTheirFilesAndTheCache)
{
    DataSet frames = GreyImage();
    frames[kNumberOfFrames] = Text("IS", "2");
    frames[kPixelData] = {"OB", {0, 100, 200, 255, 1, 2, 3, 4}};
    const std::string two = dir.Write("two.dcm", Encode(frames, true));
    DataSet other = GreyImage();
    other[kPixelData] = {"OB", {9, 8, 7, 6}};
    const std::string one = dir.Write("one.dcm", Encode(other, true));
    DataSet refused = GreyImage();
    refused.erase(kPixelRepresentation);
    const std::string bad = dir.Write("bad.dcm", Encode(refused, true));
    shown.clear();
    vesk::CFrameCache cache;

    struct Step {
        std::string path;
        int frame;
        const char* message;  // none: shown, with the sample at (0, 0)
        std::int32_t first = 0;
    };
    const Step steps[] = {
        {two, 1, nullptr, 1},          {one, 0, nullptr, 9},
        {two, 0, nullptr, 0},          {bad, 0, vesk::text::kMissingTags},
        {two, 2, vesk::text::kNoData}, {dir.path().string() + "/gone.dcm", 0, vesk::text::kOpenFailed},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path + ":" + std::to_string(step.frame));
        const CResult result = ShowFileFrame(step.path, step.frame, &cache);
        if (step.message) {
            EXPECT_EQ(result.GetFirstMessage(), step.message);
            EXPECT_EQ(GetLoadedImage(), nullptr);
        } else {
            EXPECT_TRUE(result.IsSuccess());
            ASSERT_NE(GetLoadedImage(), nullptr);
            EXPECT_EQ(GetLoadedImage()->GetSample(0, 0, 0), step.first);
            const auto kept = cache.Get({step.path, step.frame});
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->samples.front(), step.first);
        }
    }
    EXPECT_EQ(shown, Messages{});

    // What the cache holds is shown without reading the file, its failures
    // too.
    auto planted = std::make_shared<vesk::CFrameCache::Entry>(*cache.Get({one, 0}));
    planted->samples = {50, 60, 70, 80};
    cache.Put({one, 0}, planted);
    ASSERT_TRUE(ShowFileFrame(one, 0, &cache).IsSuccess());
    EXPECT_EQ(GetLoadedImage()->GetSample(1, 1, 0), 80);
    auto failed = std::make_shared<vesk::CFrameCache::Entry>();
    failed->failed = true;
    failed->message = vesk::text::kUndecodableFrame;
    cache.Put({two, 1}, failed);
    EXPECT_EQ(ShowFileFrame(two, 1, &cache).GetFirstMessage(), vesk::text::kUndecodableFrame);
    EXPECT_EQ(GetLoadedImage(), nullptr);
    UnloadImage();
    EXPECT_EQ(GetFileTree(), nullptr);
}

// A palette image's readout is its stored index, then the colour it gives.
TEST_F(ImageLoadingTest, PaletteReadoutShowsTheStoredIndex)
{
    auto words = [](std::initializer_list<std::uint16_t> values) {
        Bytes bytes;
        for (const std::uint16_t v : values) {
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return bytes;
    };
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        DataSet data = GreyImage();
        data[kPhotometric] = Text("CS", "PALETTE COLOR");
        data[kBitsAllocated] = Word(static_cast<std::uint16_t>(bits));
        data[kBitsStored] = Word(static_cast<std::uint16_t>(bits));
        // Indexes 0, 1, 2 and 300 (16 bits) or 3; entries from 0, the last
        // one standing for every index past it.
        data[kPixelData] = bits == 16 ? Value{"OW", words({0, 1, 2, 300})} : Value{"OB", {0, 1, 2, 3}};
        for (std::uint16_t colour = 0; colour < 3; ++colour) {
            data[Tag(0x0028, 0x1101 + colour)] = {"US", words({4, 0, 16})};
            const auto last = static_cast<std::uint16_t>(0xF000 + colour * 0x100);
            data[Tag(0x0028, 0x1201 + colour)] = {"OW", words({0, 0x1000, 0x2000, last})};
        }
        Load(data);
        EXPECT_EQ(shown, Messages{});
        CDIBitsConverter* image = GetLoadedImage();
        ASSERT_NE(image, nullptr);
        const std::int32_t colour[3] = {image->GetSample(1, 1, 0), image->GetSample(1, 1, 1),
                                        image->GetSample(1, 1, 2)};
        const std::int32_t index = GetPaletteIndex(1, 1);
        EXPECT_EQ(index, bits == 16 ? 300 : 3);
        EXPECT_EQ(GetPaletteIndex(1, 0), 1);
        EXPECT_EQ(GetPaletteIndex(2, 0), -1);
        EXPECT_EQ(vesk::PixelReadout(1, 1, colour, 3, *GetImageDescription(), index),
                  std::string("x 1  y 1  \x92l ") + (bits == 16 ? "300" : "3") + " (240 241 242)");
    }
    Load(GreyImage());
    EXPECT_EQ(GetPaletteIndex(1, 1), -1);
}

// Frames of plain pixel data past 2 GiB are read as any others: a sparse
// file of 2,049 frames of 1024 x 1024 bytes, the last one a pattern.
TEST_F(ImageLoadingTest, FramesPastTwoGibibytes)
{
    DataSet data = GreyImage();
    data[kColumns] = Word(1024);
    data[kRows] = Word(1024);
    data[kNumberOfFrames] = Text("IS", "2049");
    data.erase(kPixelData);
    constexpr std::uint32_t kFrame = 1024 * 1024, kFrames = 2049;
    vesk::DicomWriter w = Encode(data, true);
    w.Header(0x7FE0, 0x0010, "OB", kFrame * kFrames);
    const std::string path = (dir.path() / "frames.dcm").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(w.bytes().data(), 1, w.bytes().size(), f);
    Bytes last(kFrame);
    for (std::size_t i = 0; i < last.size(); ++i) last[i] = static_cast<std::uint8_t>(i * 7);
    ::fseeko(f, static_cast<off_t>(w.bytes().size() + std::uint64_t{kFrame} * (kFrames - 1)), SEEK_SET);
    std::fwrite(last.data(), 1, last.size(), f);
    std::fclose(f);

    shown.clear();
    LoadImageFile(path.c_str());
    EXPECT_EQ(shown, Messages{});
    ASSERT_NE(GetLoadedImage(), nullptr);
    EXPECT_EQ(GetFrameCount(), static_cast<int>(kFrames));
    EXPECT_EQ(GetLoadedImage()->GetSample(1, 0, 0), 0);
    ASSERT_TRUE(ShowFrame(kFrames - 1));
    ASSERT_NE(GetLoadedImage(), nullptr);
    EXPECT_EQ(GetLoadedImage()->GetSample(1, 0, 0), 7);
    EXPECT_EQ(GetLoadedImage()->GetSample(3, 1, 0), static_cast<std::uint8_t>((1024 + 3) * 7));
}

struct RefusedCase {
    std::string name;
    std::function<void(DataSet&)> change;
    const char* message;
};

std::vector<RefusedCase> RefusedCases()
{
    using vesk::text::kCompressedPixels;
    using vesk::text::kImageTooLarge;
    using vesk::text::kMissingTags;
    using vesk::text::kPixelsTooShort;
    auto dims = [](std::uint16_t columns, std::uint16_t rows, std::uint16_t bits, std::uint16_t samples,
                   std::size_t pixel_bytes) {
        return [=](DataSet& d) {
            d[kColumns] = Word(columns);
            d[kRows] = Word(rows);
            d[kBitsAllocated] = Word(bits);
            d[kSamplesPerPixel] = Word(samples);
            d[kPixelData].bytes.assign(pixel_bytes, 1);
        };
    };
    auto compressed = [](DataSet& d) { d[kPixelData].encapsulated = true; };

    std::vector<RefusedCase> cases;
    for (const std::uint32_t tag : kNumberTags) {
        char name[16];
        std::snprintf(name, sizeof name, "(%04X,%04X)", tag >> 16, tag & 0xFFFF);
        cases.push_back({std::string("no ") + name, [tag](DataSet& d) { d.erase(tag); }, kMissingTags});
        for (const std::size_t length : {0, 1}) {
            cases.push_back({name + std::string(" of ") + std::to_string(length) + " bytes",
                             [tag, length](DataSet& d) { d[tag].bytes.resize(length); }, kMissingTags});
        }
    }
    cases.push_back({"no pixel data", [](DataSet& d) { d.erase(kPixelData); }, kMissingTags});
    cases.push_back({"rows only inside a sequence item",
                     [](DataSet& d) {
                         d.erase(kRows);
                         vesk::DicomWriter item;
                         item.Add(0x0028, 0x0010, "US", Bytes{2, 0});
                         d[Tag(0x0008, 0x1140)] = {"SQ", vesk::DicomWriter().Item(item.bytes()).bytes()};
                     },
                     kMissingTags});

    // Compressed pixels come after the required elements and before the size checks.
    cases.push_back({"encapsulated pixel data", compressed, kCompressedPixels});
    cases.push_back({"encapsulated, no columns",
                     [=](DataSet& d) {
                         compressed(d);
                         d.erase(kColumns);
                     },
                     kMissingTags});
    cases.push_back({"encapsulated and too large",
                     [=](DataSet& d) {
                         dims(65535, 65535, 16, 3, 2)(d);
                         compressed(d);
                     },
                     kCompressedPixels});

    // Too large is decided before too short, so two pixel bytes suffice.
    // 65535 x 65535 bytes is 4294836225, beyond INT_MAX.
    cases.push_back({"65535 x 65535", dims(65535, 65535, 8, 1, 2), kImageTooLarge});
    // 1073725440 pixel bytes fit; rows of 196608 bytes x 16384 do not.
    cases.push_back({"bitmap too large", dims(65535, 16384, 8, 1, 2), kImageTooLarge});
    // The bitmap of 196608 x 8192 fits; 6 x 65535 x 8192 pixel bytes do not.
    cases.push_back({"pixel copy too large", dims(65535, 8192, 16, 3, 2), kImageTooLarge});
    cases.push_back({"too large, no bits stored",
                     [=](DataSet& d) {
                         dims(65535, 65535, 8, 1, 2)(d);
                         d.erase(kBitsStored);
                     },
                     kMissingTags});
    // 655350000 pixel bytes and a bitmap of 1966080000 fit: the value is short.
    cases.push_back({"large and short", dims(65535, 10000, 8, 1, 2), kPixelsTooShort});
    cases.push_back({"grey8 one byte short", dims(2, 2, 8, 1, 3), kPixelsTooShort});
    cases.push_back({"grey16 one byte short", dims(2, 2, 16, 1, 7), kPixelsTooShort});
    cases.push_back({"rgb8 one byte short", dims(2, 2, 8, 3, 11), kPixelsTooShort});
    cases.push_back({"empty pixel data", dims(2, 2, 8, 1, 0), kPixelsTooShort});
    return cases;
}

// Each refusal follows a good load: one message box, no image, and the
// display image keeps what the good load gave it.
TEST_F(ImageLoadingTest, RefusedLoadsShowOneMessageAndLeaveNoImage)
{
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        Load(GreyImage());
        CDIBitsConverter* previous = GetLoadedImage();
        ASSERT_NE(previous, nullptr);
        ASSERT_EQ(shown, Messages{});

        DataSet data = GreyImage();
        c.change(data);
        Load(data);
        EXPECT_EQ(shown, Messages{c.message});
        EXPECT_EQ(GetLoadedImage(), nullptr);
        EXPECT_EQ(previous->GetColumns(), 2);
        EXPECT_EQ(previous->GetRows(), 2);
    }
}

// Pixel data the load leaves in the file: the first frame is read from it
// into the image; a file cut inside that frame after the parse is refused
// with its message, one cut only in a later frame still shows.
TEST_F(ImageLoadingTest, FirstFrameIsReadFromTheFile)
{
    constexpr int kColumnCount = 100, kRowCount = 60, kFrameBytes = kColumnCount * kRowCount;
    Bytes pixels(3 * kFrameBytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13 + i / 97);
    DataSet data = GreyImage();
    data[kColumns] = Word(kColumnCount);
    data[kRows] = Word(kRowCount);
    data[kPixelData] = {"OB", pixels};
    const vesk::DicomWriter w = Encode(data, true);
    const std::string path = dir.Write("frames.dcm", w);

    CDIBitsConverter reference;
    reference.SetImage(pixels.data(), kColumnCount, kRowCount, 8, 8, 1, false);
    reference.SetWindow(128, 256, false);
    LoadImageFile(path.c_str());
    EXPECT_EQ(shown, Messages{});
    ASSERT_NE(GetLoadedImage(), nullptr);
    EXPECT_EQ(Convert(GetLoadedImage()), Convert(&reference));

    const struct {
        const char* name;
        std::size_t cut_from_end;
        Messages messages;
    } cases[] = {
        {"cut in frame 3", 1, {}},
        {"cut in frame 1", 2 * kFrameBytes + 1, {vesk::text::kValueChanged}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.WriteFile(path);
        CDicomFile file;
        ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
        std::filesystem::resize_file(path, w.bytes().size() - c.cut_from_end);
        shown.clear();
        LoadImageFromTree(file.GetRoot());
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(GetLoadedImage() != nullptr, c.messages.empty());
        if (GetLoadedImage()) {
            EXPECT_EQ(Convert(GetLoadedImage()), Convert(&reference));
        }
    }
}

TEST_F(ImageLoadingTest, UnopenableFileAfterAGoodLoad)
{
    Load(GreyImage());
    ASSERT_NE(GetLoadedImage(), nullptr);
    shown.clear();
    LoadImageFile((dir.path() / "missing.dcm").string().c_str());
    EXPECT_EQ(shown, Messages{vesk::text::kOpenFailed});
    EXPECT_EQ(GetLoadedImage(), nullptr);
}

bool IsCorpusFile(const std::filesystem::path& path, const std::filesystem::path& root)
{
    static const std::vector<std::string> not_dicom = {".py", ".pyc", ".json", ".txt", ".md", ".dump", ".gz"};
    const std::string extension = path.extension().string();
    if (std::find(not_dicom.begin(), not_dicom.end(), extension) != not_dicom.end()) return false;
    if (path.filename() == "README") return false;
    if (extension == ".dcm") return true;
    const std::string relative = path.lexically_relative(root).generic_string();
    return relative.rfind("test_files/dicomdirtests/", 0) == 0;
}

// Whatever the file, the load either gives an image that converts or that
// the conversion refuses by name, or shows exactly one message.
// Lossless compressed pixel data is decoded into the display image: the
// picture is that of the uncompressed twin, pixel for pixel; damaged
// fragments are refused with their message.
TEST_F(ImageLoadingTest, LosslessFramesShowAsTheirTwins)
{
    const std::string files = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    if (!std::filesystem::exists(files + "MR_small.dcm"))
        GTEST_SKIP() << "python3-pydicom's test files are not installed";
    std::vector<std::string> compressed = {files + "MR_small_RLE.dcm", files + "MR_small_jpeg_ls_lossless.dcm",
                                           files + "MR_small_jp2klossless.dcm"};
    // JPEG lossless, first-order prediction, as dcmtk writes it.
    const std::string jpeg_lossless = (dir.path() / "MR_small_jpeg_lossless.dcm").string();
    if (!vesk::test::HaveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg (dcmtk) is not installed";
    ASSERT_EQ(std::system(("dcmcjpeg -q +e1 " + files + "MR_small.dcm " + jpeg_lossless).c_str()), 0);
    compressed.push_back(jpeg_lossless);
    for (const std::string& path : compressed) {
        SCOPED_TRACE(path);
        shown.clear();
        LoadImageFile((files + "MR_small.dcm").c_str());
        ASSERT_NE(GetLoadedImage(), nullptr);
        const Bytes plain = Convert(GetLoadedImage());
        LoadImageFile(path.c_str());
        EXPECT_EQ(shown, Messages{});
        ASSERT_NE(GetLoadedImage(), nullptr);
        EXPECT_EQ(Convert(GetLoadedImage()), plain);
    }

    // The fragment cut short: the file ends inside it (before the sequence
    // delimiter and the 126 bytes of padding after it).
    const std::string path = files + "MR_small_RLE.dcm";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(bytes.size() - 400);
    const std::string cut = (dir.path() / "cut_rle.dcm").string();
    std::ofstream(cut, std::ios::binary) << bytes;
    shown.clear();
    LoadImageFile(cut.c_str());
    EXPECT_EQ(GetLoadedImage(), nullptr);
    EXPECT_EQ(shown, Messages{vesk::text::kBadFragments});
}

// Files in explicit VR big endian and deflated show the picture, or the
// refusal, of their explicit VR little endian twins, which dcmconv writes.
TEST_F(ImageLoadingTest, BigEndianAndDeflatedFilesShowAsTheirLittleEndianTwins)
{
    const std::string files = vesk::test::kPydicomFiles;
    if (!std::filesystem::exists(files + "MR_small_bigendian.dcm"))
        GTEST_SKIP() << "python3-pydicom's test files are not installed";
    if (!vesk::test::HaveTool("dcmconv")) GTEST_SKIP() << "dcmconv (dcmtk) is not installed";
    // The bitmap, or the conversion's refusal.
    auto picture = [](CDIBitsConverter* image) {
        if (!image) return std::string("no image");
        Bytes dib(static_cast<std::size_t>(image->GetDIBSize()), kMarker);
        const CResult converted = image->ConvertToDIB(dib.data());
        return converted.IsSuccess() ? std::string(dib.begin(), dib.end()) : converted.GetFirstMessage();
    };
    int pictures = 0;
    for (const char* name : {"MR_small_bigendian.dcm", "MR_small_expb.dcm", "ExplVR_BigEnd.dcm",
                             "liver_expb_1frame.dcm", "rtdose_expb_1frame.dcm", "image_dfl.dcm"}) {
        SCOPED_TRACE(name);
        const std::string twin = (dir.path() / name).string();
        ASSERT_EQ(std::system(("dcmconv -q +te " + files + name + " " + twin).c_str()), 0);
        shown.clear();
        LoadImageFile(twin.c_str());
        const Messages twin_shown = shown;
        const std::string twin_picture = picture(GetLoadedImage());
        shown.clear();
        LoadImageFile((files + name).c_str());
        EXPECT_EQ(shown, twin_shown);
        EXPECT_EQ(picture(GetLoadedImage()), twin_picture);
        pictures += twin_picture.size() > 1000;
    }
    EXPECT_GE(pictures, 4);
}

// An RLE frame of YCbCr samples (YBR_FULL) shows as the RGB that the
// standard's formulas give for them, exactly as a plain RGB frame of those
// samples.
TEST_F(ImageLoadingTest, YbrFullFramesShowAsRgb)
{
    // Y, Cb and Cr of four pixels: about red, green, blue and a brown.
    const Bytes planes[3] = {{76, 150, 29, 159}, {85, 44, 255, 96}, {255, 21, 107, 156}};
    auto sample = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    Bytes rgb;
    for (std::size_t i = 0; i < 4; ++i) {
        const double y = planes[0][i], cb = planes[1][i] - 128.0, cr = planes[2][i] - 128.0;
        rgb.insert(rgb.end(),
                   {sample(y + 1.402 * cr), sample(y - 0.344136 * cb - 0.714136 * cr), sample(y + 1.772 * cb)});
    }
    // Three segments of one literal run of four bytes each, padded to six.
    Bytes frame(64, 0);
    frame[0] = 3;
    for (std::uint8_t s = 0; s < 3; ++s) {
        frame[4 + 4 * s] = static_cast<std::uint8_t>(64 + 6 * s);
        frame.push_back(3);
        frame.insert(frame.end(), planes[s].begin(), planes[s].end());
        frame.push_back(0);
    }
    DataSet plain = GreyImage();
    plain[kSamplesPerPixel] = Word(3);
    plain[kPhotometric] = Text("CS", "RGB ");
    plain[kPixelData] = {"OB", rgb};
    Load(plain);
    ASSERT_NE(GetLoadedImage(), nullptr);
    const Bytes expected = Convert(GetLoadedImage());

    DataSet ybr = plain;
    ybr[kPhotometric] = Text("CS", "YBR_FULL");
    ybr[kPixelData] = {"OB", frame, true};
    Load(ybr, true, "1.2.840.10008.1.2.5");
    EXPECT_EQ(shown, Messages{});
    ASSERT_NE(GetLoadedImage(), nullptr);
    EXPECT_EQ(Convert(GetLoadedImage()), expected);
}

// 8-bit JPEG frames are decoded into the display image: a frame stored as
// RGB shows exactly as gdcmconv --raw's decompression of it (both decode
// with Debian's libjpeg-turbo), and YCbCr frames load (their colour is checked in
// the decoder's tests); 12-bit JPEG loads too (its samples are checked
// against dcmdjpeg in its decoder's tests).
TEST_F(ImageLoadingTest, JpegFramesShow)
{
    const std::string files = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    if (!std::filesystem::exists(files + "SC_jpeg_no_color_transform.dcm") || !vesk::test::HaveTool("gdcmconv"))
        GTEST_SKIP() << "python3-pydicom's test files or gdcmconv (libgdcm-tools) are missing";
    const std::string raw = (dir.path() / "raw.dcm").string();
    ASSERT_EQ(std::system(("gdcmconv --raw '" + files + "SC_jpeg_no_color_transform.dcm' '" + raw + "'").c_str()), 0);
    LoadImageFile(raw.c_str());
    ASSERT_NE(GetLoadedImage(), nullptr);
    const Bytes expected = Convert(GetLoadedImage());
    for (const char* name : {"SC_jpeg_no_color_transform.dcm", "SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_small_odd_jpeg.dcm"}) {
        SCOPED_TRACE(name);
        shown.clear();
        LoadImageFile((files + name).c_str());
        EXPECT_EQ(shown, Messages{});
        ASSERT_NE(GetLoadedImage(), nullptr);
    }
    LoadImageFile((files + "SC_jpeg_no_color_transform.dcm").c_str());
    EXPECT_EQ(Convert(GetLoadedImage()), expected);

    shown.clear();
    LoadImageFile((files + "JPEG-lossy.dcm").c_str());
    EXPECT_EQ(shown, Messages{});
    ASSERT_NE(GetLoadedImage(), nullptr);
    Bytes dib(static_cast<std::size_t>(GetLoadedImage()->GetDIBSize()));
    EXPECT_TRUE(GetLoadedImage()->ConvertToDIB(dib.data()).IsSuccess());
}

TEST_F(ImageLoadingTest, PydicomTestData)
{
    const std::filesystem::path root = "/usr/lib/python3/dist-packages/pydicom/data";
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root << " is missing: install python3-pydicom";
    const Messages refusals = {vesk::text::kUnsupportedBits, vesk::text::kUnsupportedSamples,
                               vesk::text::kUnsupportedRgb16};
    int files = 0;
    int converted = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !IsCorpusFile(entry.path(), root)) continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        shown.clear();
        LoadImageFile(entry.path().string().c_str());
        CDIBitsConverter* image = GetLoadedImage();
        if (!image) {
            EXPECT_EQ(shown.size(), 1u);
            continue;
        }
        EXPECT_EQ(shown, Messages{});
        std::vector<std::uint8_t> dib(static_cast<std::size_t>(image->GetDIBSize()));
        const CResult result = image->ConvertToDIB(dib.data());
        if (result.IsSuccess()) {
            EXPECT_TRUE(result.GetMessages().empty());
            ++converted;
        } else {
            ASSERT_EQ(result.GetMessages().size(), 1u);
            const std::string text = result.GetFirstMessage();
            EXPECT_NE(std::find(refusals.begin(), refusals.end(), text), refusals.end()) << text;
        }
    }
    // 94 .dcm files and the DICOMDIR trees; many are plain images.
    EXPECT_GT(files, 150);
    EXPECT_GT(converted, 20);
}

}  // namespace
