// Writes every frame of a DICOM file's image to stdout as the pixel source
// gives it (display samples, frame after frame), for tests that compare them
// with another decoder's; a frame that cannot be read ends the output with
// the source's message and the frame's number on stderr, status 1.
//   raw_frames FILE
#include <cstdio>
#include <vector>

#include "vesk/dicom/dicom_file.h"
#include "vesk/image/pixel_source.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: raw_frames FILE\n");
        return 2;
    }
    CDicomFile file;
    // The parser reports broken tags on standard output, where the samples go.
    file.SetBrokenTagSink(nullptr);
    vesk::CPixelSource pixels;
    CResult result = file.Load(argv[1]);
    if (result.IsSuccess()) result = pixels.Open(file.GetRoot());
    if (result.IsError()) {
        std::fprintf(stderr, "open: %s\n", result.GetFirstMessage().c_str());
        return 1;
    }
    std::vector<std::uint8_t> samples(pixels.GetDisplayLayout().frame.SampleBytes());
    for (int i = 0; i < pixels.GetFrameCount(); ++i) {
        result = pixels.ReadFrame(i, samples.data(), samples.size());
        if (result.IsError()) {
            std::fprintf(stderr, "frame %d: %s\n", i, result.GetFirstMessage().c_str());
            return 1;
        }
        if (std::fwrite(samples.data(), 1, samples.size(), stdout) != samples.size()) return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
