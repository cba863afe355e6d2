// Builds DICOM byte streams in memory: preamble, explicit and implicit
// elements, items and delimiters, of defined or undefined length, little or
// big endian. It serves the test fixtures and the sample generator; nothing
// in the programs writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {

class DicomWriter {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::uint32_t kUndefined = 0xFFFFFFFF;

    explicit DicomWriter(bool explicit_vr = true) : explicit_vr_(explicit_vr) {}

    // Encoding of the elements written from now on; group 0002 is always
    // written explicit, as readers expect.
    DicomWriter& SetExplicit(bool explicit_vr)
    {
        explicit_vr_ = explicit_vr;
        return *this;
    }

    // Byte order of the element headers and AddU16 values written from now
    // on; group 0002 is always little endian. Values given as bytes or text
    // are written as they are.
    DicomWriter& SetBigEndian(bool big_endian)
    {
        big_endian_ = big_endian;
        return *this;
    }

    // 128 bytes of `fill` and "DICM".
    DicomWriter& Preamble(std::uint8_t fill = 0)
    {
        bytes_.insert(bytes_.end(), 128, fill);
        return Raw("DICM");
    }

    // A complete element with its value.
    DicomWriter& Add(std::uint16_t group, std::uint16_t element, const char* vr, const Bytes& value)
    {
        Header(group, element, vr, static_cast<std::uint32_t>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    DicomWriter& Add(std::uint16_t group, std::uint16_t element, const char* vr, const std::string& text)
    {
        return Add(group, element, vr, Bytes(text.begin(), text.end()));
    }
    DicomWriter& AddU16(std::uint16_t group, std::uint16_t element, std::uint16_t value)
    {
        Bytes bytes(2);
        Store(bytes, 0, value, 2, BigEndian(group));
        return Add(group, element, "US", bytes);
    }

    // A header with an explicit length, whatever follows; for length fields
    // that do not match the data, and for undefined lengths.
    DicomWriter& Header(std::uint16_t group, std::uint16_t element, const char* vr, std::uint32_t length)
    {
        const bool big = BigEndian(group);
        Put(group, 2, big);
        Put(element, 2, big);
        if (IsItemTag(group, element)) {
            Put(length, 4, big);
        } else if (group == 0x0002 || explicit_vr_) {
            Raw(std::string(vr, 2));
            if (IsLongForm(vr)) {
                Put(0, 2, big);
                Put(length, 4, big);
            } else {
                Put(length == kUndefined ? 0xFFFF : length, 2, big);
            }
        } else {
            Put(length, 4, big);
        }
        return *this;
    }

    // Undefined-length containers, closed by the matching delimiter.
    DicomWriter& BeginSequence(std::uint16_t group, std::uint16_t element, const char* vr = "SQ")
    {
        return Header(group, element, vr, kUndefined);
    }
    DicomWriter& BeginItem() { return Header(0xFFFE, 0xE000, "", kUndefined); }
    DicomWriter& EndItem() { return Header(0xFFFE, 0xE00D, "", 0); }
    DicomWriter& EndSequence() { return Header(0xFFFE, 0xE0DD, "", 0); }
    // An item of defined length with the given bytes (a fragment, say).
    DicomWriter& Item(const Bytes& value) { return Add(0xFFFE, 0xE000, "", value); }

    // Defined-length containers: the length is filled in by Close().
    DicomWriter& OpenSequence(std::uint16_t group, std::uint16_t element, const char* vr = "SQ")
    {
        Header(group, element, vr, 0);
        open_.push_back({bytes_.size(), BigEndian(group)});
        return *this;
    }
    DicomWriter& OpenItem()
    {
        Header(0xFFFE, 0xE000, "", 0);
        open_.push_back({bytes_.size(), BigEndian(0xFFFE)});
        return *this;
    }
    DicomWriter& Close()
    {
        if (open_.empty()) throw std::logic_error("Close without Open");
        const Open open = open_.back();
        open_.pop_back();
        // The length field is the last part of the header; a 16-bit one for
        // the short explicit form is never used by sequences or items.
        Store(bytes_, open.start - 4, static_cast<std::uint32_t>(bytes_.size() - open.start), 4, open.big_endian);
        return *this;
    }

    DicomWriter& Raw(const std::string& text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    DicomWriter& Raw(const Bytes& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Little endian whatever SetBigEndian says, as meta values are.
    DicomWriter& U16(std::uint16_t v) { return Put(v, 2, false); }
    DicomWriter& U32(std::uint32_t v) { return Put(v, 4, false); }

    const Bytes& bytes() const { return bytes_; }

    // Writes the bytes to `path`; throws when that fails.
    void WriteFile(const std::string& path) const
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot create " + path);
        const bool ok = bytes_.empty() || std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
        if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
    }

    // Whether an explicit header with `vr` has a 32-bit length after two
    // reserved bytes.
    static bool IsLongForm(const char* vr)
    {
        const std::string v(vr, 2);
        for (const char* l : {"OB", "OW", "SQ", "UN", "UT", "OD", "OF", "OL", "OV", "SV", "UC", "UR", "UV"}) {
            if (v == l) return true;
        }
        return false;
    }

private:
    // A sequence or item of defined length whose length field ends at
    // `start`, written in the byte order of its header.
    struct Open {
        std::size_t start;
        bool big_endian;
    };

    static bool IsItemTag(std::uint16_t group, std::uint16_t element)
    {
        return group == 0xFFFE && (element == 0xE000 || element == 0xE00D || element == 0xE0DD);
    }
    bool BigEndian(std::uint16_t group) const { return big_endian_ && group != 0x0002; }

    // `v` in its low `size` bytes at `at`, most significant first when `big`.
    static void Store(Bytes& bytes, std::size_t at, std::uint32_t v, int size, bool big)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (big ? size - 1 - i : i);
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> shift);
        }
    }
    DicomWriter& Put(std::uint32_t v, int size, bool big)
    {
        bytes_.resize(bytes_.size() + static_cast<std::size_t>(size));
        Store(bytes_, bytes_.size() - static_cast<std::size_t>(size), v, size, big);
        return *this;
    }

    bool explicit_vr_;
    bool big_endian_ = false;
    Bytes bytes_;
    std::vector<Open> open_;
};

}  // namespace vesk
