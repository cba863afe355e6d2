#include "vesk/dicom/transfer_syntax.h"

#include <cstring>

#include "vesk/dicom/element.h"
#include "vesk/dicom/tags.h"

namespace vesk {

namespace {

using C = Compression;

// clang-format off
constexpr TransferSyntax kSyntaxes[] = {
    {"1.2.840.10008.1.2",       "Implicit VR Little Endian",          kImplicitLittle, false, C::None},
    {"1.2.840.10008.1.2.1",     "Explicit VR Little Endian",          kExplicitLittle, false, C::None},
    {"1.2.840.10008.1.2.1.99",  "Deflated Explicit VR Little Endian", kExplicitLittle, true,  C::None},
    {"1.2.840.10008.1.2.2",     "Explicit VR Big Endian",             kExplicitBig,    false, C::None},
    {"1.2.840.10008.1.2.4.50",  "JPEG Baseline (Process 1)",          kExplicitLittle, false, C::JpegBaseline},
    {"1.2.840.10008.1.2.4.51",  "JPEG Extended (Process 2 & 4)",      kExplicitLittle, false, C::JpegExtended},
    {"1.2.840.10008.1.2.4.53",  "JPEG Spectral Selection (Process 6 & 8)", kExplicitLittle, false, C::JpegProgressive},
    {"1.2.840.10008.1.2.4.55",  "JPEG Full Progression (Process 10 & 12)", kExplicitLittle, false, C::JpegProgressive},
    {"1.2.840.10008.1.2.4.57",  "JPEG Lossless (Process 14)",         kExplicitLittle, false, C::JpegLossless},
    {"1.2.840.10008.1.2.4.70",  "JPEG Lossless (Process 14, SV1)",    kExplicitLittle, false, C::JpegLossless},
    {"1.2.840.10008.1.2.4.80",  "JPEG-LS Lossless",                   kExplicitLittle, false, C::JpegLs},
    {"1.2.840.10008.1.2.4.81",  "JPEG-LS Near-Lossless",              kExplicitLittle, false, C::JpegLs},
    {"1.2.840.10008.1.2.4.90",  "JPEG 2000 (Lossless Only)",          kExplicitLittle, false, C::Jpeg2000},
    {"1.2.840.10008.1.2.4.91",  "JPEG 2000",                          kExplicitLittle, false, C::Jpeg2000},
    {"1.2.840.10008.1.2.5",     "RLE Lossless",                       kExplicitLittle, false, C::Rle},
    {"1.2.840.10008.1.2.4.92",  "JPEG 2000 Part 2 (Lossless Only)",   kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.93",  "JPEG 2000 Part 2",                   kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile",                 kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.101", "MPEG2 High Profile",                 kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile",      kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible",     kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile",            kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile",         kExplicitLittle, false, C::Other},
    {"1.2.840.10008.1.2.4.110", "JPEG XL Lossless",                   kExplicitLittle, false, C::JpegXl},
    {"1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression",         kExplicitLittle, false, C::JpegXl},
    {"1.2.840.10008.1.2.4.112", "JPEG XL",                            kExplicitLittle, false, C::JpegXl},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 (Lossless Only)", kExplicitLittle, false, C::Htj2k},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options (Lossless Only)", kExplicitLittle, false, C::Htj2k},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000",          kExplicitLittle, false, C::Htj2k},
};
// clang-format on

}  // namespace

const TransferSyntax* FindTransferSyntax(std::string_view uid)
{
    for (const TransferSyntax& syntax : kSyntaxes) {
        if (syntax.uid == uid) return &syntax;
    }
    return nullptr;
}

std::string_view TransferSyntaxUid(const std::uint8_t* value, std::size_t length)
{
    const auto* text = reinterpret_cast<const char*>(value);
    const void* nul = length ? std::memchr(text, '\0', length) : nullptr;
    return std::string_view(text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : length);
}

const TransferSyntax* TransferSyntaxOf(const CElement* root)
{
    const CElement* e = root ? root->SearchElement(tags::kTransferSyntax) : nullptr;
    if (!e || e->GetLength() <= 0) return nullptr;
    return FindTransferSyntax(TransferSyntaxUid(e->GetValue(), static_cast<std::size_t>(e->GetLength())));
}

}  // namespace vesk
