// The inverse DCT of JPEG's DCT processes as the IJG library computes it
// (its accurate integer method: the Loeffler, Ligtenberg and Moschytz
// factorisation with 13-bit constants), so that frames decode to the very
// samples of the libjpeg-based decoders: the two passes round where it
// rounds, and a sample out of range wraps or saturates as its range-limit
// table has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

class CInverseDct {
public:
    // For samples of `precision` bits, 8 or 12.
    explicit CInverseDct(int precision);

    // The samples of a block of quantised coefficients (natural order, row
    // after row) and its quantisation table (the same order), into rows of
    // `samples` `stride` apart.
    void Transform(const std::int16_t* coefficients, const std::uint16_t* quantisation, std::uint16_t* samples,
                   std::size_t stride) const;

private:
    int pass1_bits_;  // the fraction bits kept between the passes
    bool wide_multipliers_;
    unsigned range_mask_;
    const std::uint16_t* limit_;  // what a sample's low bits come to
};

}  // namespace vesk
