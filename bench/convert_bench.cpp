// ConvertToDIB throughput per layout, in samples per second, next to a plain
// memcpy of the same source bytes as the floor of touching them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "vesk/image/dib_bits_converter.h"

namespace {

// Times each pixel layout twice over identical random samples, once through ConvertToDIB and once
// through memcpy, for square images of 512 and 4096 pixels a side. Both benchmark bodies prepare
// their buffers before the timed loop, so setup stays out of the result. Both count work through
// the same sample total, which makes their rates directly comparable.
struct Layout {
    int allocate_bits;
    int samples_per_pixel;
    bool is_signed;
};

constexpr Layout kGrey16Signed{16, 1, true};
constexpr Layout kGrey16Unsigned{16, 1, false};
constexpr Layout kGrey8{8, 1, false};
constexpr Layout kRgb8{8, 3, false};

// Random samples: full-range bytes for 8-bit layouts; for 16-bit ones the
// 12 stored bits of a CT scanner, sign-extended for signed data.
std::vector<std::uint8_t> RandomSamples(std::size_t n, const Layout& layout)
{
    std::vector<std::uint8_t> bytes(n);
    // The fixed seed gives the conversion and its memcpy floor the same bytes, in this run and the
    // next.
    std::mt19937 random(42);
    if (layout.allocate_bits == 8) {
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        return bytes;
    }
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        int v = static_cast<int>(random() & 0xFFF);
        // Moves 0..4095 to -2048..2047; a draw of 0 becomes -2048, the word 0xF800, stored low
        // byte first as 00 F8.
        if (layout.is_signed) v -= 2048;
        const auto word = static_cast<std::uint16_t>(v);
        bytes[i] = static_cast<std::uint8_t>(word);
        bytes[i + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    return bytes;
}

std::int64_t Samples(int size, const Layout& layout)
{
    // Samples, not pixels: a 512 x 512 RGB image counts as 786,432 items. The cast comes first so
    // that the whole product is computed in 64 bits.
    return static_cast<std::int64_t>(size) * size * layout.samples_per_pixel;
}

void Convert(benchmark::State& state, Layout layout)
{
    const int size = static_cast<int>(state.range(0));
    const auto source = RandomSamples(static_cast<std::size_t>(CDIBitsConverter::PixelBytes(
                                          size, size, layout.allocate_bits, layout.samples_per_pixel)),
                                      layout);
    CDIBitsConverter image;
    image.SetImage(source.data(), size, size, layout.allocate_bits, layout.allocate_bits == 16 ? 12 : 8,
                   layout.samples_per_pixel, layout.is_signed);
    image.SetWindow(layout.allocate_bits == 16 ? 40 : 128, layout.allocate_bits == 16 ? 400 : 256, false);
    // The size is asked for only after SetImage has given the converter its dimensions.
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(image.GetDIBSize()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.ConvertToDIB(dib.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Samples(size, layout));
}

void Memcpy(benchmark::State& state, Layout layout)
{
    const int size = static_cast<int>(state.range(0));
    const auto source = RandomSamples(static_cast<std::size_t>(CDIBitsConverter::PixelBytes(
                                          size, size, layout.allocate_bits, layout.samples_per_pixel)),
                                      layout);
    std::vector<std::uint8_t> copy(source.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        // Nothing reads the copy, so without this barrier the compiler could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Samples(size, layout));
}

}  // namespace

// Real time: the conversion's own threads do most of the work, which the
// calling thread's CPU time leaves out.
#define LAYOUT_BENCHMARKS(name, layout)                                                                          \
    BENCHMARK_CAPTURE(Convert, name, layout)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(Memcpy, name, layout)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime()

LAYOUT_BENCHMARKS(grey16_signed, kGrey16Signed);
LAYOUT_BENCHMARKS(grey16_unsigned, kGrey16Unsigned);
LAYOUT_BENCHMARKS(grey8, kGrey8);
LAYOUT_BENCHMARKS(rgb8, kRgb8);

BENCHMARK_MAIN();
