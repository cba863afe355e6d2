// What the codec tests share: Debian's pydicom test files, the peers' tools,
// and the image layout and first frame of a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/image/frame_decoder.h"

namespace vesk::test {

inline constexpr char kPydicomFiles[] = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Whether a program of the peers' toolkits (gdcmconv, dcmcjpeg...) is here.
inline bool HaveTool(const std::string& tool)
{
    return std::system((tool + " --version > /dev/null 2>&1").c_str()) == 0;
}

struct FirstFrame {
    vesk::CFrameLayout layout;
    int bits_stored = 0;
    // The samples of plain pixel data, the compressed bytes of encapsulated.
    std::vector<std::uint8_t> samples;
};

// The first 16-bit word of an image attribute (0028,eeee); 0 without it.
inline int ImageWord(CDicomFile& file, std::uint16_t element)
{
    const CElement* e = file.GetRoot()->SearchElement(0x0028, element);
    return e ? e->GetUint16().value_or(0) : 0;
}

// The layout of a file's image and its first frame; false when the file or
// its frame cannot be read.
inline bool ReadFirstFrame(const std::string& path, FirstFrame& frame)
{
    CDicomFile file;
    if (file.Load(path.c_str()).IsError()) return false;
    frame.layout = vesk::CFrameLayout{ImageWord(file, 0x0011), ImageWord(file, 0x0010), ImageWord(file, 0x0002),
                                      ImageWord(file, 0x0100)};
    frame.bits_stored = ImageWord(file, 0x0101);
    const CElement* pixels = file.GetRoot()->SearchElement(0x7FE0, 0x0010);
    if (!pixels) return false;
    if (pixels->GetLength() == -1) {
        vesk::CEncapsulatedFrames frames;
        return frames.Read(file.GetRoot()).IsSuccess() && frames.ReadFrame(0, frame.samples).IsSuccess();
    }
    frame.samples.resize(frame.layout.SampleBytes());
    return pixels->CopyValue(0, frame.samples.data(), frame.samples.size()).IsSuccess();
}

}  // namespace vesk::test
