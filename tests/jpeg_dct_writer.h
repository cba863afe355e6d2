// JPEG DCT frames written for the tests from blocks of quantised
// coefficients (zigzag order), as an encoder of the IJG library's kind
// codes them: sequential or progressive scans of any script (spectral
// selection, successive approximation, end-of-band runs and the correction
// bits they carry), components of any sampling factors, interleaved scans
// over whole MCUs, restart intervals. The tables are fixed: DC codes of 5
// bits for categories 0 to 15, AC codes of 8 bits for every end-of-band
// run and every run with categories 1 to 14.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/jpeg_bit_writer.h"

namespace vesk::test {

struct DctComponentPlan {
    int id;
    int horizontal;  // sampling factors
    int vertical;
};

struct DctScanPlan {
    std::vector<int> components;  // indices in the frame
    int start;                    // spectral selection
    int end;
    int high;  // successive approximation
    int low;
};

struct DctFramePlan {
    int columns = 0;
    int rows = 0;
    int precision = 12;
    bool progressive = false;
    std::vector<DctComponentPlan> components{{1, 1, 1}};
    // None: one sequential scan of every component.
    std::vector<DctScanPlan> scans;
    int restart_interval = 0;
    // Application segments before the frame header: marker, body.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> applications;
};

// Where a component's blocks are: `stride` x `padded_rows` blocks reach
// the last MCU of interleaved scans, `blocks_x` x `blocks_y` hold samples.
struct DctGrid {
    std::size_t blocks_x, blocks_y, stride, padded_rows;
};

inline DctGrid GridOf(const DctFramePlan& plan, std::size_t c)
{
    int h_max = 1, v_max = 1;
    for (const DctComponentPlan& s : plan.components) {
        h_max = std::max(h_max, s.horizontal);
        v_max = std::max(v_max, s.vertical);
    }
    const DctComponentPlan& s = plan.components[c];
    auto up = [](std::size_t a, std::size_t b) { return (a + b - 1) / b; };
    const std::size_t width = up(static_cast<std::size_t>(plan.columns * s.horizontal), std::size_t(h_max));
    const std::size_t height = up(static_cast<std::size_t>(plan.rows * s.vertical), std::size_t(v_max));
    const std::size_t mcus_x = up(static_cast<std::size_t>(plan.columns), std::size_t(8 * h_max));
    const std::size_t mcus_y = up(static_cast<std::size_t>(plan.rows), std::size_t(8 * v_max));
    return {up(width, 8), up(height, 8), mcus_x * static_cast<std::size_t>(s.horizontal),
            mcus_y * static_cast<std::size_t>(s.vertical)};
}

class DctFrameWriter : public JpegBitWriter {
public:
    using Block = std::array<int, 64>;
    // A component's blocks, row after row of its grid's stride.
    using Blocks = std::vector<Block>;

    // For damaged frames: the zeros before the last coefficient of the last
    // block of a sequential scan one more.
    void LengthenLastRun() { lengthen_last_run_ = true; }
    // For damaged frames: each AC scan's last end-of-band run this many
    // blocks longer than the scan has.
    void LengthenEndRun(int blocks) { end_run_extra_ = blocks; }

    // `quantisation`: each component's table (zigzag order), in the slot of
    // its index; 16-bit entries when any is past 255.
    Bytes Write(const DctFramePlan& plan, const std::vector<std::array<int, 64>>& quantisation,
                const std::vector<Blocks>& blocks)
    {
        Start();
        for (const auto& [marker, body] : plan.applications) Segment(marker, body);
        for (std::size_t c = 0; c < quantisation.size(); ++c) {
            const bool wide = *std::max_element(quantisation[c].begin(), quantisation[c].end()) > 255;
            Bytes dqt{static_cast<std::uint8_t>((wide ? 0x10 : 0x00) | c)};
            for (int q : quantisation[c]) {
                if (wide) dqt.push_back(High(q));
                dqt.push_back(Low(q));
            }
            Segment(0xDB, dqt);
        }
        Bytes sof{static_cast<std::uint8_t>(plan.precision),
                  High(plan.rows),
                  Low(plan.rows),
                  High(plan.columns),
                  Low(plan.columns),
                  static_cast<std::uint8_t>(plan.components.size())};
        for (std::size_t c = 0; c < plan.components.size(); ++c) {
            const DctComponentPlan& s = plan.components[c];
            sof.insert(sof.end(),
                       {static_cast<std::uint8_t>(s.id), static_cast<std::uint8_t>(s.horizontal << 4 | s.vertical),
                        static_cast<std::uint8_t>(std::min<std::size_t>(c, quantisation.size() - 1))});
        }
        Segment(plan.progressive ? 0xC2 : 0xC1, sof);
        Bytes dc{0x00, 0, 0, 0, 0, 16};
        dc.resize(17);
        for (std::uint8_t s = 0; s < 16; ++s) dc.push_back(s);
        Segment(0xC4, dc);
        Bytes ac{0x10, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(AcSymbols().size())};
        ac.resize(17);
        ac.insert(ac.end(), AcSymbols().begin(), AcSymbols().end());
        Segment(0xC4, ac);
        if (plan.restart_interval > 0) Segment(0xDD, {High(plan.restart_interval), Low(plan.restart_interval)});
        std::vector<DctScanPlan> scans = plan.scans;
        if (scans.empty()) {
            DctScanPlan all{{}, 0, 63, 0, 0};
            for (std::size_t c = 0; c < plan.components.size(); ++c) all.components.push_back(static_cast<int>(c));
            scans.push_back(all);
        }
        for (std::size_t s = 0; s < scans.size(); ++s) WriteScan(plan, scans[s], blocks, s + 1 == scans.size());
        return End();
    }

private:
    void WriteScan(const DctFramePlan& plan, const DctScanPlan& scan, const std::vector<Blocks>& blocks, bool last)
    {
        Bytes sos{static_cast<std::uint8_t>(scan.components.size())};
        for (int c : scan.components) sos.insert(sos.end(), {static_cast<std::uint8_t>(plan.components[c].id), 0x00});
        sos.insert(sos.end(), {static_cast<std::uint8_t>(scan.start), static_cast<std::uint8_t>(scan.end),
                               static_cast<std::uint8_t>(scan.high << 4 | scan.low)});
        Segment(0xDA, sos);
        predictors_.fill(0);
        run_ = 0;
        corrections_.clear();
        const bool interleaved = scan.components.size() > 1;
        const DctGrid first = GridOf(plan, static_cast<std::size_t>(scan.components[0]));
        std::size_t mcus_x = first.blocks_x, mcus_y = first.blocks_y;
        if (interleaved) {
            const DctComponentPlan& s = plan.components[static_cast<std::size_t>(scan.components[0])];
            mcus_x = first.stride / static_cast<std::size_t>(s.horizontal);
            mcus_y = first.padded_rows / static_cast<std::size_t>(s.vertical);
        }
        int marker = 0;
        for (std::size_t m = 0; m < mcus_x * mcus_y; ++m) {
            if (plan.restart_interval > 0 && m > 0 && m % static_cast<std::size_t>(plan.restart_interval) == 0) {
                FlushRun();
                Restart(marker++);
                predictors_.fill(0);
            }
            const std::size_t x = m % mcus_x, y = m / mcus_x;
            const bool final_mcu = last && m + 1 == mcus_x * mcus_y;
            for (std::size_t i = 0; i < scan.components.size(); ++i) {
                const auto c = static_cast<std::size_t>(scan.components[i]);
                const DctGrid grid = GridOf(plan, c);
                const auto h = static_cast<std::size_t>(interleaved ? plan.components[c].horizontal : 1);
                const auto v = static_cast<std::size_t>(interleaved ? plan.components[c].vertical : 1);
                for (std::size_t by = 0; by < v; ++by)
                    for (std::size_t bx = 0; bx < h; ++bx)
                        WriteBlock(plan, scan, i, blocks[c][(y * v + by) * grid.stride + x * h + bx],
                                   final_mcu && by + 1 == v && bx + 1 == h);
            }
        }
        if (run_ > 0) run_ += end_run_extra_;
        FlushRun();
        if (!last) Pad();
    }

    void WriteBlock(const DctFramePlan& plan, const DctScanPlan& scan, std::size_t i, const Block& block,
                    bool final_block)
    {
        if (!plan.progressive) {
            Sequential(i, block, final_block && lengthen_last_run_);
        } else if (scan.start == 0) {
            const int value = block[0] >> scan.low;  // an arithmetic shift, as the library's
            if (scan.high == 0) {
                Dc(value - predictors_[i]);
                predictors_[i] = value;
            } else {
                Put(static_cast<unsigned>(value & 1), 1);
            }
        } else if (scan.high == 0) {
            AcFirst(scan, block);
        } else {
            AcRefinement(scan, block);
        }
    }

    void Sequential(std::size_t i, const Block& block, bool lengthen)
    {
        Dc(block[0] - predictors_[i]);
        predictors_[i] = block[0];
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int value = block[static_cast<std::size_t>(k)];
            if (value == 0) {
                ++run;
                continue;
            }
            if (lengthen && k == 63) ++run;
            for (; run >= 16; run -= 16) Ac(0xF0);
            Ac(run << 4 | Category(value));
            PutExtra(value, Category(value));
            run = 0;
        }
        if (run > 0) Ac(0x00);
    }

    // A coefficient's magnitude at point transform `low`, its sign kept.
    static int Shifted(int value, int low) { return value < 0 ? -(-value >> low) : value >> low; }

    void AcFirst(const DctScanPlan& scan, const Block& block)
    {
        int run = 0;
        for (int k = scan.start; k <= scan.end; ++k) {
            const int value = Shifted(block[static_cast<std::size_t>(k)], scan.low);
            if (value == 0) {
                ++run;
                continue;
            }
            FlushRun();
            for (; run >= 16; run -= 16) Ac(0xF0);
            Ac(run << 4 | Category(value));
            PutExtra(value, Category(value));
            run = 0;
        }
        if (run > 0 && ++run_ == 0x7FFF) FlushRun();
    }

    void AcRefinement(const DctScanPlan& scan, const Block& block)
    {
        // The last coefficient that becomes nonzero: zero runs before it are
        // coded, those after it go into the end of band.
        int last_new = 0;
        for (int k = scan.start; k <= scan.end; ++k)
            if (std::abs(block[static_cast<std::size_t>(k)]) >> scan.low == 1) last_new = k;
        int run = 0;
        std::vector<int> pending;  // correction bits since the last code
        for (int k = scan.start; k <= scan.end; ++k) {
            const int value = block[static_cast<std::size_t>(k)];
            const int magnitude = std::abs(value) >> scan.low;
            if (magnitude == 0) {
                ++run;
                continue;
            }
            for (; run > 15 && k <= last_new; run -= 16) {
                FlushRun();
                Ac(0xF0);
                for (int bit : pending) Put(static_cast<unsigned>(bit), 1);
                pending.clear();
            }
            if (magnitude > 1) {
                pending.push_back(magnitude & 1);
                continue;
            }
            FlushRun();
            Ac(run << 4 | 1);
            Put(value < 0 ? 0u : 1u, 1);
            for (int bit : pending) Put(static_cast<unsigned>(bit), 1);
            pending.clear();
            run = 0;
        }
        if (run > 0 || !pending.empty()) {
            corrections_.insert(corrections_.end(), pending.begin(), pending.end());
            if (++run_ == 0x7FFF) FlushRun();
        }
    }

    // The pending end-of-band run, and the correction bits of its blocks.
    void FlushRun()
    {
        if (run_ == 0) return;
        int bits = 0;
        while (run_ >> (bits + 1)) ++bits;
        Ac(bits << 4);
        if (bits > 0) Put(static_cast<unsigned>(run_) & ((1u << bits) - 1), bits);
        run_ = 0;
        for (int bit : corrections_) Put(static_cast<unsigned>(bit), 1);
        corrections_.clear();
    }

    void Dc(int difference)
    {
        Put(static_cast<unsigned>(Category(difference)), 5);
        PutExtra(difference, Category(difference));
    }

    // End-of-band runs, sixteen zeros, and every run with categories 1 to 14.
    static const Bytes& AcSymbols()
    {
        static const Bytes symbols = [] {
            Bytes s;
            for (int run = 0; run < 15; ++run) s.push_back(static_cast<std::uint8_t>(run << 4));
            s.push_back(0xF0);
            for (int run = 0; run < 16; ++run)
                for (int category = 1; category <= 14; ++category)
                    s.push_back(static_cast<std::uint8_t>(run << 4 | category));
            return s;
        }();
        return symbols;
    }

    static int Category(int value)
    {
        int category = 0;
        while ((std::abs(value) >> category) != 0) ++category;
        return category;
    }

    // An AC symbol's code: its index among the codes of 8 bits.
    void Ac(int symbol)
    {
        const Bytes& symbols = AcSymbols();
        Put(static_cast<unsigned>(std::find(symbols.begin(), symbols.end(), symbol) - symbols.begin()), 8);
    }

    bool lengthen_last_run_ = false;
    int end_run_extra_ = 0;
    std::array<int, 3> predictors_{};
    int run_ = 0;                   // blocks of the end-of-band run so far
    std::vector<int> corrections_;  // their correction bits
};

}  // namespace vesk::test
