// The frames of encapsulated (compressed) pixel data. The tree keeps only
// the last fragment of such data, so the fragments are read again from the
// file, item header by item header, and grouped into frames: by the Basic
// Offset Table when it is present and consistent, else by the Extended
// Offset Table, else one fragment per frame when there are no more
// fragments than frames, else, for one frame, all the fragments, else a
// frame from each fragment that opens with its codec's start marker, which
// the caller's test recognises (RLE frames have none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/dicom/element.h"
#include "vesk/dicom/result.h"

namespace vesk {

// Number of Frames (0028,0008) of `root`, an integer string; 1 without it or
// for a value that is no positive number.
long FramesInFile(const CElement* root);

// Whether a fragment's first bytes open a frame: given kFrameStartBytes of
// them, or all of a shorter fragment.
using FrameStartTest = bool (*)(const std::uint8_t* first, std::size_t size);
inline constexpr std::size_t kFrameStartBytes = 12;

class CEncapsulatedFrames {
public:
    // Where a fragment's bytes lie in the content of the pixel data element.
    struct Fragment {
        std::int64_t offset;
        std::uint32_t length;
        // False for the fragment that the end of the file cuts.
        bool whole = true;
    };

    // Reads the fragments of the pixel data (7FE0,0010) of `root`, a tree
    // read from a file, and groups them into the number of frames that
    // (0028,0008) gives (1 without it), or into fewer when the file holds
    // fewer; of more frames found by `opens_frame` (none: frames without a
    // start marker), the first are kept. A fragment that the end of the file cuts stays in its frame, which
    // then cannot be read. Fails, with nothing kept, for data that is not
    // encapsulated, an offset table that the file cuts, or fragments that
    // cannot be told apart into frames.
    CResult Read(const CElement* root, FrameStartTest opens_frame = nullptr);

    int GetFrameCount() const { return static_cast<int>(frames_.size()); }
    // The fragments of frame `index` (from 0), in file order.
    const std::vector<Fragment>& GetFragments(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    // The bytes of frame `index`: its fragments' bytes one after the other;
    // fails for a frame that the end of the file cuts.
    CResult ReadFrame(int index, std::vector<std::uint8_t>& bytes) const;

private:
    const CElement* pixel_data_ = nullptr;
    std::vector<std::vector<Fragment>> frames_;
};

}  // namespace vesk
