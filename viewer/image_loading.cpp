#include "viewer/image_loading.h"

#include <cstring>
#include <deque>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/image/display_window.h"
#include "vesk/image/messages.h"
#include "vesk/image/pixel_source.h"
#include "viewer/frame_cache.h"
#include "viewer/messages.h"

namespace {

CDicomFile file_parser;
// The file the last load read, and whether it read it whole.
std::string file_path;
bool file_read = false;
CDIBitsConverter display_image;
bool image_loaded = false;

// The frames of the loaded file, read or decoded when shown; the last few
// decoded ones are kept, or, for an image of a study, the study's cache of
// decoded frames is asked first and given what is read.
struct Frames {
    static constexpr std::size_t kKeptFrames = 4;

    vesk::CPixelSource source;
    vesk::CFrameCache* cache = nullptr;
    int count = 0;
    int shown = 0;
    std::set<int> failed;  // frames whose failure has been said
    // A palette image's stored indexes of the frame shown, for the readout.
    std::vector<std::uint8_t> indexes;
    struct Kept {
        int frame;
        std::vector<std::uint8_t> samples, indexes;
    };
    std::deque<Kept> decoded;

    CResult Fill(int index, std::uint8_t* pixels, std::size_t size)
    {
        if (cache) return FillThroughCache(index, pixels, size);
        for (const Kept& kept : decoded) {
            if (kept.frame == index) {
                std::memcpy(pixels, kept.samples.data(), size);
                indexes = kept.indexes;
                return CResult();
            }
        }
        // A palette image's indexes come with its colours, from one reading.
        CResult result = source.ReadFrame(index, pixels, size, source.IsPaletteColour() ? &indexes : nullptr);
        if (result.IsError()) indexes.clear();
        if (result.IsError() || !source.IsCompressed()) return result;
        if (decoded.size() == kKeptFrames) decoded.pop_front();
        decoded.push_back({index, std::vector<std::uint8_t>(pixels, pixels + size), indexes});
        return result;
    }

    CResult FillThroughCache(int index, std::uint8_t* pixels, std::size_t size)
    {
        const vesk::FrameKey key{file_path, index};
        if (const auto entry = cache->Get(key); entry && (entry->failed || entry->samples.size() == size)) {
            if (entry->failed) return CResult::Failure(CResult::kFailure, entry->message.c_str());
            std::memcpy(pixels, entry->samples.data(), size);
            indexes = entry->indexes;
            return CResult();
        }
        CResult result = source.ReadFrame(index, pixels, size, source.IsPaletteColour() ? &indexes : nullptr);
        // Kept either way, so that the reading ahead does not read it again.
        auto entry = std::make_shared<vesk::CFrameCache::Entry>();
        if (result.IsError()) {
            indexes.clear();
            entry->failed = true;
            entry->message = result.GetFirstMessage();
        } else {
            entry->samples.assign(pixels, pixels + size);
            entry->indexes = indexes;
        }
        entry->layout = source.GetDisplayLayout();
        entry->description = source.GetDescription();
        entry->window = vesk::FileWindow(source);
        entry->frame_count = count;
        cache->Put(key, std::move(entry));
        return result;
    }
};

Frames frames;

// Puts frame `index` into the display image, keeping its window.
CResult FillDisplay(int index)
{
    const vesk::DisplayLayout& layout = frames.source.GetDisplayLayout();
    frames.indexes.clear();
    try {
        // The samples go straight into the image's own buffer.
        return display_image.SetImage(
            [index](std::uint8_t* pixels, std::size_t size) { return frames.Fill(index, pixels, size); },
            layout.frame.columns, layout.frame.rows, layout.frame.bits_allocated, layout.bits_stored,
            layout.frame.samples_per_pixel, layout.is_signed);
    } catch (const std::bad_alloc&) {
        return CResult::Failure(CResult::kFailure, vesk::text::kImageTooLarge);
    }
}

// Takes the image of `root` for the frames, whose source it is.
CResult OpenFrames(const CElement* root)
{
    frames = Frames();
    const CResult opened = frames.source.Open(root);
    if (opened.IsError()) {
        frames = Frames();
        return opened;
    }
    frames.count = frames.source.GetFrameCount();
    return opened;
}

// Reads the file at `path` for its tree, and the tree for its frames.
CResult ReadFile(const std::string& path)
{
    image_loaded = false;
    frames = Frames();
    file_read = false;
    file_path = path;
    const CResult result = file_parser.Load(path.c_str());
    if (result.IsError()) return result;
    file_read = true;
    return OpenFrames(file_parser.GetRoot());
}

}  // namespace

CDIBitsConverter* GetLoadedImage()
{
    return image_loaded ? &display_image : nullptr;
}

const vesk::ImageDescription* GetImageDescription()
{
    return image_loaded ? &frames.source.GetDescription() : nullptr;
}

const vesk::CPixelSource* GetLoadedPixels()
{
    return image_loaded ? &frames.source : nullptr;
}

const CElement* GetFileTree()
{
    return file_read ? file_parser.GetRoot() : nullptr;
}

std::int32_t GetPaletteIndex(int column, int row)
{
    const vesk::ImageDescription& d = frames.source.GetDescription();
    const std::size_t bytes = d.bits_allocated == 16 ? 2 : 1;
    const std::size_t at =
        (static_cast<std::size_t>(row) * static_cast<std::size_t>(d.columns) + static_cast<std::size_t>(column)) *
        bytes;
    if (!image_loaded || column < 0 || row < 0 || column >= d.columns || at + bytes > frames.indexes.size()) return -1;
    // Stored samples are little endian, as the display's are.
    return bytes == 2 ? frames.indexes[at] | frames.indexes[at + 1] << 8 : frames.indexes[at];
}

int GetFrameCount()
{
    return frames.count;
}

int GetShownFrame()
{
    return frames.shown;
}

bool ShowFrame(int index)
{
    if (index < 0 || index >= frames.count) return false;
    frames.shown = index;
    image_loaded = false;
    const CResult result = FillDisplay(index);
    if (result.IsError()) {
        // Said once a frame; the other frames stay reachable.
        if (frames.failed.insert(index).second) AfxMessageBox(result.GetFirstMessage().c_str());
        return true;
    }
    image_loaded = true;
    return true;
}

void LoadImageFile(const char* path)
{
    // The frames of the tree that this load replaces go with it.
    image_loaded = false;
    frames = Frames();
    file_read = false;
    file_path = path;
    CResult result = file_parser.Load(path);
    if (result.IsError()) {
        AfxMessageBox(result.GetFirstMessage().c_str());
        return;
    }
    file_read = true;
    LoadImageFromTree(file_parser.GetRoot());
}

void LoadImageFromTree(const CElement* root)
{
    image_loaded = false;
    const CResult opened = OpenFrames(root);
    if (opened.IsError()) {
        AfxMessageBox(opened.GetFirstMessage().c_str());
        return;
    }
    // The file opens on its first frame that can be shown; the others say
    // why they cannot when they are shown. A damaged first frame says so
    // once here; when none can be shown, the first one's refusal is the
    // load's.
    CResult first_failure;
    for (int i = 0; i < frames.count; ++i) {
        const CResult filled = FillDisplay(i);
        if (filled.IsSuccess()) {
            frames.shown = i;
            image_loaded = true;
            break;
        }
        if (i == 0) first_failure = filled;
    }
    // A layout the conversion refuses is refused here, with no frames left
    // to page through.
    if (image_loaded) {
        const CResult layout = display_image.CheckLayout();
        if (layout.IsError()) {
            image_loaded = false;
            first_failure = layout;
        }
    }
    if (!image_loaded) {
        frames = Frames();
        AfxMessageBox(first_failure.GetFirstMessage().c_str());
        return;
    }
    if (frames.shown > 0) {
        frames.failed.insert(0);
        AfxMessageBox(first_failure.GetFirstMessage().c_str());
    }

    const vesk::DisplayWindow window = vesk::FileWindow(frames.source);
    display_image.SetWindow(window.center, window.width, window.nega);
}

CResult ShowFileFrame(const std::string& path, int frame, vesk::CFrameCache* cache)
{
    const bool anew = !file_read || path != file_path || frames.count == 0;
    if (anew) {
        const CResult read = ReadFile(path);
        if (read.IsError()) return read;
    }
    image_loaded = false;
    // The scan counted the frames as this reading does; a file that changed
    // since may have fewer.
    if (frame < 0 || frame >= frames.count) return CResult::Failure(CResult::kFailure, vesk::text::kNoData);
    frames.shown = frame;
    frames.cache = cache;
    const CResult filled = FillDisplay(frame);
    if (filled.IsError()) return filled;
    const CResult layout = display_image.CheckLayout();
    if (layout.IsError()) return layout;
    image_loaded = true;
    return filled;
}

void UnloadImage()
{
    image_loaded = false;
    frames = Frames();
    file_read = false;
    file_path.clear();
}
