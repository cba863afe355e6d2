// The cache of decoded frames (its bound, its order, entries held past their
// eviction), the worker that reads ahead into it (the frames it decodes, its
// failures, a list replaced on the way, the files it keeps open) and the
// frames wanted around the shown one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/generated_image.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/messages.h"
#include "vesk/image/display_window.h"
#include "vesk/image/messages.h"
#include "vesk/image/pixel_source.h"
#include "viewer/frame_cache.h"
#include "viewer/prefetch.h"

namespace {

using vesk::CFrameCache;
using vesk::CPrefetcher;
using vesk::FrameKey;
using Entry = CFrameCache::Entry;
using Bytes = std::vector<std::uint8_t>;

// Long enough for a loaded machine under a sanitizer; the waits end as soon
// as their condition holds.
constexpr std::chrono::milliseconds kDeadline(20000);

std::shared_ptr<const Entry> SamplesEntry(std::size_t bytes, std::uint8_t fill)
{
    auto entry = std::make_shared<Entry>();
    entry->samples.assign(bytes, fill);
    return entry;
}

std::size_t EntryBytes(std::size_t samples)
{
    return SamplesEntry(samples, 0)->Bytes();
}

// The descriptors the process has open.
std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// ---- The cache --------------------------------------------------------

TEST(FrameCacheTest, LeastRecentlyUsedGoesFirstAndGetRefreshes)
{
    const std::size_t one = EntryBytes(100);
    CFrameCache cache(3 * one);
    const FrameKey a{"a", 0}, b{"b", 0}, c{"a", 1}, d{"d", 0};
    EXPECT_TRUE(cache.Put(a, SamplesEntry(100, 1)));
    EXPECT_TRUE(cache.Put(b, SamplesEntry(100, 2)));
    EXPECT_TRUE(cache.Put(c, SamplesEntry(100, 3)));
    EXPECT_EQ(cache.GetBytes(), 3 * one);
    // `a` is now the most recent, so `b` is the one that goes.
    ASSERT_NE(cache.Get(a), nullptr);
    EXPECT_TRUE(cache.Put(d, SamplesEntry(100, 4)));
    EXPECT_EQ(cache.Get(b), nullptr);
    ASSERT_NE(cache.Get(a), nullptr);
    EXPECT_EQ(cache.Get(a)->samples, Bytes(100, 1));
    ASSERT_NE(cache.Get(c), nullptr);
    EXPECT_EQ(cache.Get(c)->samples, Bytes(100, 3));
    ASSERT_NE(cache.Get(d), nullptr);
    EXPECT_EQ(cache.GetCount(), 3u);
    EXPECT_EQ(cache.GetBytes(), 3 * one);
    // Gets of c, d and a in that order leave c the least recent.
    cache.Get(c);
    cache.Get(d);
    cache.Get(a);
    EXPECT_TRUE(cache.Put(b, SamplesEntry(100, 5)));
    EXPECT_EQ(cache.Get(c), nullptr);
    EXPECT_NE(cache.Get(d), nullptr);
}

TEST(FrameCacheTest, LargerEntryEvictsAsManyAsItNeeds)
{
    const std::size_t one = EntryBytes(100);
    CFrameCache cache(3 * one);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache.Put({"f", i}, SamplesEntry(100, 0)));
    // Twice the size of one: the two least recent go, the newest stays.
    EXPECT_TRUE(cache.Put({"big", 0}, SamplesEntry(2 * 100 + sizeof(Entry), 0)));
    EXPECT_EQ(cache.Get({"f", 0}), nullptr);
    EXPECT_EQ(cache.Get({"f", 1}), nullptr);
    EXPECT_NE(cache.Get({"f", 2}), nullptr);
    EXPECT_LE(cache.GetBytes(), cache.GetMaxBytes());
}

TEST(FrameCacheTest, EntryLargerThanTheBoundIsNotKept)
{
    const std::size_t one = EntryBytes(100);
    CFrameCache cache(2 * one);
    ASSERT_TRUE(cache.Put({"a", 0}, SamplesEntry(100, 1)));
    ASSERT_TRUE(cache.Put({"b", 0}, SamplesEntry(100, 2)));
    EXPECT_FALSE(cache.Put({"huge", 0}, SamplesEntry(2 * one, 3)));
    EXPECT_EQ(cache.Get({"huge", 0}), nullptr);
    // Nothing went for it.
    EXPECT_NE(cache.Get({"a", 0}), nullptr);
    EXPECT_NE(cache.Get({"b", 0}), nullptr);
    EXPECT_EQ(cache.GetBytes(), 2 * one);
    // One of exactly the bound is kept, alone.
    EXPECT_TRUE(cache.Put({"whole", 0}, SamplesEntry(2 * one - sizeof(Entry), 4)));
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.GetBytes(), 2 * one);
    // A key given an entry too large loses the one it had.
    EXPECT_FALSE(cache.Put({"whole", 0}, SamplesEntry(2 * one, 5)));
    EXPECT_EQ(cache.Get({"whole", 0}), nullptr);
    EXPECT_EQ(cache.GetBytes(), 0u);
}

TEST(FrameCacheTest, ReplacedEntryCountsOnce)
{
    CFrameCache cache(10 * EntryBytes(100));
    ASSERT_TRUE(cache.Put({"a", 0}, SamplesEntry(100, 1)));
    ASSERT_TRUE(cache.Put({"a", 0}, SamplesEntry(300, 2)));
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.GetBytes(), EntryBytes(300));
    EXPECT_EQ(cache.Get({"a", 0})->samples, Bytes(300, 2));
}

TEST(FrameCacheTest, EvictedEntryStaysValidWhileHeld)
{
    CFrameCache cache(EntryBytes(1000));
    ASSERT_TRUE(cache.Put({"a", 0}, SamplesEntry(1000, 7)));
    const std::shared_ptr<const Entry> held = cache.Get({"a", 0});
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(cache.Put({"b", 0}, SamplesEntry(1000, 8)));
    EXPECT_EQ(cache.Get({"a", 0}), nullptr);
    EXPECT_EQ(cache.GetBytes(), EntryBytes(1000));
    // Read whole after its eviction: the sanitizers see any freed byte.
    EXPECT_EQ(held->samples, Bytes(1000, 7));
}

TEST(FrameCacheTest, WaitForGivesAnEntryPutOnAnotherThread)
{
    CFrameCache cache;
    const FrameKey key{"later", 2};
    std::thread putter([&] { cache.Put(key, SamplesEntry(10, 9)); });
    const std::shared_ptr<const Entry> entry = cache.WaitFor(key, kDeadline);
    putter.join();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->samples, Bytes(10, 9));
    // One that is never put ends the wait empty.
    EXPECT_EQ(cache.WaitFor({"never", 0}, std::chrono::milliseconds(1)), nullptr);
}

// ---- Files for the prefetcher --------------------------------------------

// Little-endian 16-bit samples that use both bytes, distinct by `seed`.
Bytes Samples16(std::size_t count, unsigned seed)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(seed * 4099u + i * 263u);
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

// A MONOCHROME2 file of `frames` frames of 16 bits stored, columns x rows,
// frame f's samples Samples16(columns * rows, seed + f); returns the frames.
std::vector<Bytes> WriteGrey16(const std::string& path, int columns, int rows, int frames, unsigned seed)
{
    vesk::test::Image image;
    image.layout = vesk::CFrameLayout{columns, rows, 1, 16};
    image.bits_stored = 16;
    std::vector<Bytes> written;
    for (int f = 0; f < frames; ++f) {
        written.push_back(Samples16(static_cast<std::size_t>(columns * rows), seed + static_cast<unsigned>(f)));
        image.samples.insert(image.samples.end(), written.back().begin(), written.back().end());
    }
    vesk::test::WriteImageFile(path, image, nullptr, "", frames);
    return written;
}

// 8 x 8 8-bit samples as one RLE segment of literal runs, beside the
// samples themselves.
struct RleFrame {
    Bytes samples, encoded;
};
RleFrame MakeRleFrame()
{
    RleFrame frame;
    for (int i = 0; i < 64; ++i) frame.samples.push_back(static_cast<std::uint8_t>(i * 3 + 1));
    // Header: one segment, starting after the 64 bytes of the header.
    frame.encoded.assign(64, 0);
    frame.encoded[0] = 1;
    frame.encoded[4] = 64;
    frame.encoded.push_back(63);  // a literal run of 64 bytes
    frame.encoded.insert(frame.encoded.end(), frame.samples.begin(), frame.samples.end());
    return frame;
}

Bytes Words(std::initializer_list<std::uint16_t> values)
{
    Bytes bytes;
    for (const std::uint16_t v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

// 2 x 2 PALETTE COLOR of 8-bit indexes 0 to 3; the tables' entries give
// 0x00, 0x10, 0x20 and 0xF0 + colour as their high bytes.
void WritePalette(const std::string& path)
{
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", vesk::test::Uid("1.2.840.10008.1.2.1"))
        .AddU16(0x0028, 0x0002, 1)
        .Add(0x0028, 0x0004, "CS", "PALETTE COLOR ")
        .AddU16(0x0028, 0x0010, 2)
        .AddU16(0x0028, 0x0011, 2)
        .AddU16(0x0028, 0x0100, 8)
        .AddU16(0x0028, 0x0101, 8)
        .AddU16(0x0028, 0x0102, 7)
        .AddU16(0x0028, 0x0103, 0);
    for (std::uint16_t colour = 0; colour < 3; ++colour)
        w.Add(0x0028, static_cast<std::uint16_t>(0x1101 + colour), "US", Words({4, 0, 16}));
    for (std::uint16_t colour = 0; colour < 3; ++colour)
        w.Add(0x0028, static_cast<std::uint16_t>(0x1201 + colour), "OW",
              Words({0, 0x1000, 0x2000, static_cast<std::uint16_t>(0xF000 + colour * 0x100)}));
    w.Add(0x7FE0, 0x0010, "OB", Bytes{0, 1, 2, 3});
    w.WriteFile(path);
}

// An image without Rows, which the pixel source refuses, of `pixel_bytes`
// bytes of pixel data.
void WriteRefused(const std::string& path, std::size_t pixel_bytes)
{
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", vesk::test::Uid("1.2.840.10008.1.2.1"))
        .AddU16(0x0028, 0x0002, 1)
        .AddU16(0x0028, 0x0011, 2)
        .AddU16(0x0028, 0x0100, 8)
        .AddU16(0x0028, 0x0101, 8)
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x7FE0, 0x0010, "OB", Bytes(pixel_bytes, 1));
    w.WriteFile(path);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every frame of `keys` from the cache, waiting for each up to the deadline.
std::vector<std::shared_ptr<const Entry>> WaitForAll(CFrameCache& cache, const std::vector<FrameKey>& keys)
{
    std::vector<std::shared_ptr<const Entry>> entries;
    for (const FrameKey& key : keys) entries.push_back(cache.WaitFor(key, kDeadline));
    return entries;
}

class PrefetchTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (dir.path() / name).string(); }

    vesk::test::TempDir dir;
};

// ---- The prefetcher ------------------------------------------------------

TEST_F(PrefetchTest, DecodesSlicesAndTheFramesOfAMultiFrameFile)
{
    std::vector<FrameKey> wanted;
    std::vector<Bytes> expected;
    for (unsigned i = 0; i < 3; ++i) {
        const std::string path = File("slice" + std::to_string(i) + ".dcm");
        expected.push_back(WriteGrey16(path, 8, 4, 1, 10 * i).front());
        wanted.push_back({path, 0});
    }
    const std::string cine = File("cine.dcm");
    const std::vector<Bytes> frames = WriteGrey16(cine, 64, 48, 3, 100);
    for (int f = 0; f < 3; ++f) {
        wanted.push_back({cine, f});
        expected.push_back(frames[static_cast<std::size_t>(f)]);
    }

    CFrameCache cache;
    std::mutex mutex;
    std::multiset<FrameKey> ready;
    CPrefetcher prefetcher(cache, [&](const FrameKey& key) {
        const std::lock_guard<std::mutex> lock(mutex);
        ready.insert(key);
    });
    prefetcher.Want(wanted);
    // Meanwhile the UI thread reads a file of its own, as it does its tag
    // window's: the worker shares nothing with it.
    CDicomFile own;
    ASSERT_TRUE(own.Load(cine.c_str()).IsSuccess());
    vesk::CPixelSource own_pixels;
    ASSERT_TRUE(own_pixels.Open(own.GetRoot()).IsSuccess());

    const auto entries = WaitForAll(cache, wanted);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(wanted[i].path + " frame " + std::to_string(wanted[i].frame));
        ASSERT_NE(entries[i], nullptr);
        EXPECT_FALSE(entries[i]->failed) << entries[i]->message;
        EXPECT_EQ(entries[i]->samples, expected[i]);
        EXPECT_TRUE(entries[i]->indexes.empty());
        EXPECT_EQ(entries[i]->layout.frame.bits_allocated, 16);
        EXPECT_EQ(entries[i]->layout.bits_stored, 16);
        EXPECT_FALSE(entries[i]->layout.is_signed);
        EXPECT_EQ(entries[i]->description.photometric, "MONOCHROME2");
        EXPECT_EQ(entries[i]->frame_count, i < 3 ? 1 : 3);
    }
    EXPECT_EQ(entries[3]->layout.frame.columns, 64);
    EXPECT_EQ(entries[3]->layout.frame.rows, 48);
    const vesk::DisplayWindow window = vesk::FileWindow(own_pixels);
    EXPECT_EQ(entries[3]->window.center, window.center);
    EXPECT_EQ(entries[3]->window.width, window.width);

    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ready, std::multiset<FrameKey>(wanted.begin(), wanted.end()));
}

TEST_F(PrefetchTest, DecodesCompressedAndPaletteFrames)
{
    const RleFrame rle = MakeRleFrame();
    vesk::test::Image image;
    image.layout = vesk::CFrameLayout{8, 8, 1, 8};
    image.bits_stored = 8;
    const std::string rle_path = File("rle.dcm");
    vesk::test::WriteImageFile(rle_path, image, &rle.encoded, "1.2.840.10008.1.2.5");
    const std::string palette_path = File("palette.dcm");
    WritePalette(palette_path);

    CFrameCache cache;
    CPrefetcher prefetcher(cache);
    prefetcher.Want({{rle_path, 0}, {palette_path, 0}});
    const auto entries = WaitForAll(cache, {{rle_path, 0}, {palette_path, 0}});
    ASSERT_NE(entries[0], nullptr);
    EXPECT_FALSE(entries[0]->failed) << entries[0]->message;
    EXPECT_EQ(entries[0]->samples, rle.samples);
    ASSERT_NE(entries[1], nullptr);
    EXPECT_FALSE(entries[1]->failed) << entries[1]->message;
    // The colours by pixel, and the stored indexes beside them.
    EXPECT_EQ(entries[1]->samples, (Bytes{0, 0, 0, 16, 16, 16, 32, 32, 32, 240, 241, 242}));
    EXPECT_EQ(entries[1]->indexes, (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(entries[1]->layout.frame.samples_per_pixel, 3);
    EXPECT_EQ(entries[1]->layout.frame.bits_allocated, 8);
}

TEST_F(PrefetchTest, FailuresAreEntriesWithTheirMessageAndAreNotRetried)
{
    const std::string text = File("notes.txt");
    WriteText(text, "Not a DICOM file at all, just a few words of text.\n");
    const std::string missing = File("missing.dcm");
    const std::string refused = File("refused.dcm");
    WriteRefused(refused, 4);
    // A frame past the end of a readable file.
    const std::string slice = File("slice.dcm");
    WriteGrey16(slice, 4, 4, 1, 3);

    // What the UI's own reading of the text file says.
    CDicomFile own;
    own.SetBrokenTagSink([](const CTag&) {});
    CResult expected = own.Load(text.c_str());
    vesk::CPixelSource own_pixels;
    if (expected.IsSuccess()) expected = own_pixels.Open(own.GetRoot());
    ASSERT_TRUE(expected.IsError());

    const std::vector<FrameKey> wanted = {{text, 0}, {text, 1}, {missing, 0}, {refused, 0}, {slice, 1}, {slice, 0}};
    CFrameCache cache;
    CPrefetcher prefetcher(cache);
    prefetcher.Want(wanted);
    const auto entries = WaitForAll(cache, wanted);
    for (const auto& entry : entries) ASSERT_NE(entry, nullptr);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(entries[i]->failed);
        EXPECT_TRUE(entries[i]->samples.empty());
    }
    EXPECT_EQ(entries[0]->message, expected.GetFirstMessage());
    EXPECT_EQ(entries[1]->message, expected.GetFirstMessage());
    EXPECT_EQ(entries[2]->message, vesk::text::kOpenFailed);
    EXPECT_EQ(entries[3]->message, vesk::text::kMissingTags);
    EXPECT_EQ(entries[4]->message, vesk::text::kBadFrames);
    // The file is there whatever one frame says.
    EXPECT_FALSE(entries[5]->failed) << entries[5]->message;
    EXPECT_EQ(entries[5]->samples, Samples16(16, 3));

    // Wanted again, the failures are the same entries, not tried again.
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    prefetcher.Want(wanted);
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(cache.Get(wanted[i]), entries[i]) << i;
}

TEST_F(PrefetchTest, NewListTakesOverBetweenFrames)
{
    const std::string cine = File("cine.dcm");
    WriteGrey16(cine, 16, 16, 6, 1);
    std::vector<FrameKey> first, second;
    for (int f = 0; f < 6; ++f) first.push_back({cine, f});
    std::vector<Bytes> expected;
    for (unsigned i = 0; i < 3; ++i) {
        const std::string path = File("slice" + std::to_string(i) + ".dcm");
        expected.push_back(WriteGrey16(path, 8, 8, 1, 50 + i).front());
        second.push_back({path, 0});
    }

    // The worker is held after the first frame until the second list is
    // wanted, so that the first is replaced exactly there.
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool replaced = false;
    CFrameCache cache;
    CPrefetcher prefetcher(cache, [&](const FrameKey&) {
        std::unique_lock<std::mutex> lock(mutex);
        if (++done == 1) {
            changed.notify_all();
            changed.wait_for(lock, kDeadline, [&] { return replaced; });
        }
    });
    prefetcher.Want(first);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return done == 1; }));
    }
    prefetcher.Want(second);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        replaced = true;
    }
    changed.notify_all();

    const auto entries = WaitForAll(cache, second);
    for (std::size_t i = 0; i < second.size(); ++i) {
        ASSERT_NE(entries[i], nullptr);
        EXPECT_EQ(entries[i]->samples, expected[i]);
    }
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    EXPECT_NE(cache.Get(first[0]), nullptr);
    for (std::size_t f = 1; f < first.size(); ++f) EXPECT_EQ(cache.Get(first[f]), nullptr) << f;
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(done, 1 + static_cast<int>(second.size()));
}

TEST_F(PrefetchTest, MultiFrameFileIsParsedOnceWhileWanted)
{
    const std::string cine = File("cine.dcm");
    const std::vector<Bytes> parsed = WriteGrey16(cine, 32, 32, 4, 7);
    CFrameCache cache;
    CPrefetcher prefetcher(cache);
    prefetcher.Want({{cine, 0}});
    ASSERT_NE(cache.WaitFor({cine, 0}, kDeadline), nullptr);
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));

    // Another file takes the name: the frames still come from the parse
    // held, which the new list names.
    const std::string other = File("other.dcm");
    const std::vector<Bytes> replacement = WriteGrey16(other, 32, 32, 4, 900);
    std::filesystem::rename(other, cine);
    prefetcher.Want({{cine, 0}, {cine, 1}, {cine, 2}});
    const auto held = WaitForAll(cache, {{cine, 1}, {cine, 2}});
    ASSERT_NE(held[0], nullptr);
    ASSERT_NE(held[1], nullptr);
    EXPECT_EQ(held[0]->samples, parsed[1]);
    EXPECT_EQ(held[1]->samples, parsed[2]);

    // Once no list names it the parse goes, and the next is of the new file.
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    prefetcher.Want({});
    ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
    prefetcher.Want({{cine, 3}});
    const std::shared_ptr<const Entry> reparsed = cache.WaitFor({cine, 3}, kDeadline);
    ASSERT_NE(reparsed, nullptr);
    EXPECT_EQ(reparsed->samples, replacement[3]);
}

TEST_F(PrefetchTest, NoDescriptorStaysOpenAfterAnEmptyListOrDestruction)
{
    // Frames of more than CDicomFile::kDeferredValueBytes, so that the tree
    // keeps the file open for them.
    const std::string cine = File("cine.dcm");
    WriteGrey16(cine, 64, 64, 3, 5);
    // An image refused for its missing Rows, whose pixel data the parse
    // leaves in the file.
    const std::string refused = File("refused.dcm");
    WriteRefused(refused, 8192);
    const std::vector<FrameKey> wanted = {{cine, 0}, {cine, 1}};
    CFrameCache cache;
    const std::size_t before = OpenDescriptors();
    {
        CPrefetcher prefetcher(cache);
        prefetcher.Want(wanted);
        ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
        ASSERT_NE(cache.Get(wanted[1]), nullptr);
        // Held while the list names it.
        EXPECT_GT(OpenDescriptors(), before);
        prefetcher.Want({});
        ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
        EXPECT_EQ(OpenDescriptors(), before);

        // A file that failed holds nothing, even while it is wanted.
        prefetcher.Want({{refused, 0}});
        ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
        ASSERT_NE(cache.Get({refused, 0}), nullptr);
        EXPECT_TRUE(cache.Get({refused, 0})->failed);
        EXPECT_EQ(OpenDescriptors(), before);

        prefetcher.Want({{cine, 0}, {cine, 1}, {refused, 0}});
        ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
        // The frames were kept, so nothing was parsed; a frame that is not
        // makes the worker hold its file again.
        EXPECT_EQ(OpenDescriptors(), before);
        prefetcher.Want({{cine, 1}, {cine, 2}});
        ASSERT_TRUE(prefetcher.WaitIdle(kDeadline));
        EXPECT_GT(OpenDescriptors(), before);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// ---- The frames around the shown one ----------------------------------

TEST(FramesAroundTest, Table)
{
    std::vector<FrameKey> series;
    for (int i = 0; i < 6; ++i) series.push_back({"s" + std::to_string(i), 0});
    using vesk::Paging;
    struct Row {
        std::size_t shown;
        Paging direction;
        int ahead, behind;
        std::vector<int> expected;  // indexes into the series
    };
    const Row rows[] = {
        {0, Paging::Forward, 4, 1, {0, 1, 2, 3, 4}},
        {1, Paging::Forward, 4, 1, {1, 2, 3, 4, 5, 0}},
        {3, Paging::Forward, 4, 1, {3, 4, 5, 2}},
        {5, Paging::Forward, 4, 1, {5, 4}},
        {0, Paging::Backward, 4, 1, {0, 1}},
        {4, Paging::Backward, 4, 1, {4, 3, 2, 1, 0, 5}},
        {5, Paging::Backward, 4, 1, {5, 4, 3, 2, 1}},
        {2, Paging::Backward, 1, 2, {2, 1, 3, 4}},
        {2, Paging::Forward, 0, 0, {2}},
        {2, Paging::Forward, 9, 9, {2, 3, 4, 5, 1, 0}},
        {6, Paging::Forward, 4, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "shown " << row.shown << (row.direction == Paging::Forward ? " +" : " -")
                                        << row.ahead << "/" << row.behind);
        std::vector<FrameKey> expected;
        for (const int i : row.expected) expected.push_back(series[static_cast<std::size_t>(i)]);
        EXPECT_EQ(vesk::FramesAround(series, row.shown, row.direction, row.ahead, row.behind), expected);
    }
    // The default is four ahead and one behind.
    EXPECT_EQ(vesk::FramesAround(series, 1, Paging::Forward), vesk::FramesAround(series, 1, Paging::Forward, 4, 1));
    EXPECT_EQ(vesk::FramesAround({}, 0, Paging::Forward), std::vector<FrameKey>{});
    // The frames of a multi-frame image are keys like any others.
    const std::vector<FrameKey> cine = {{"cine", 0}, {"cine", 1}, {"cine", 2}};
    EXPECT_EQ(vesk::FramesAround(cine, 1, Paging::Backward),
              (std::vector<FrameKey>{{"cine", 1}, {"cine", 0}, {"cine", 2}}));
}

}  // namespace
