// Prints the layout of a DICOM file's first frame as display samples:
// "COLUMNS x ROWS x SAMPLES, BYTES bytes".
#include <vesk/dicom/dicom_file.h>
#include <vesk/image/pixel_source.h>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    CDicomFile file;
    // Broken tags are reported on standard output unless the parser is given
    // a sink of its own; none keeps this program's output its own.
    file.SetBrokenTagSink(nullptr);
    vesk::CPixelSource pixels;
    if (argc != 2 || file.Load(argv[1]).IsError() || pixels.Open(file.GetRoot()).IsError()) return 1;
    const vesk::CFrameLayout& layout = pixels.GetDisplayLayout().frame;
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    if (pixels.ReadFrame(0, samples.data(), samples.size()).IsError()) return 1;
    std::printf("%d x %d x %d, %zu bytes\n", layout.columns, layout.rows, layout.samples_per_pixel, samples.size());
}
