// The Japanese texts of the image conversion, as Shift-JIS (code page 932) bytes. They are held and written byte
// for byte, never converted; the UTF-8 form beside each is for reading this
// file only.
#pragma once

namespace vesk::text {

// One text a line, whatever its length.
// clang-format off

inline constexpr const char kUnsupportedBits[] = "CDIBitsConverter\x82\xcd" "allocate_bits\x82\xaa" "8,16\x88\xc8\x8aO\x82\xcc\x83" "f\x81[\x83^\x82\xcd\x83T\x83|\x81[\x83g\x82\xb5\x82\xc4\x82\xdc\x82\xb9\x82\xf1";  // CDIBitsConverterはallocate_bitsが8,16以外のデータはサポートしてません
inline constexpr const char kUnsupportedSamples[] = "CDIBitsConverter\x82\xcdsamples_per_pixel\x82\xaa" "1,3\x88\xc8\x8aO\x82\xcc\x83" "f\x81[\x83^\x82\xcd\x83T\x83|\x81[\x83g\x82\xb5\x82\xc4\x82\xdc\x82\xb9\x82\xf1";  // CDIBitsConverterはsamples_per_pixelが1,3以外のデータはサポートしてません
inline constexpr const char kUnsupportedRgb16[] = "CDIBitsConverter\x82\xcdsamples_per_pixel\x82\xaa" "3\x82\xc5" "allocate_bits\x82\xaa" "16\x82\xcc\x83" "f\x81[\x83^\x82\xcd\x83T\x83|\x81[\x83g\x82\xb5\x82\xc4\x82\xdc\x82\xb9\x82\xf1";  // CDIBitsConverterはsamples_per_pixelが3でallocate_bitsが16のデータはサポートしてません

inline constexpr const char kUndecodableFrame[] = "\x88\xb3\x8fk\x82\xb3\x82\xea\x82\xbd\x89\xe6\x91" "f\x83" "f\x81[\x83^\x82\xf0\x93W\x8aJ\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";  // 圧縮された画素データを展開できません
// clang-format on

}  // namespace vesk::text
