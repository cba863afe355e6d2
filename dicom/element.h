// A node of the element tree. Each level is a linked list from a head node to
// an end node; an element node may own items, each the head node of a list of
// its own. The nodes and value bytes of a tree live in the storage of its
// root list and are freed with it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "vesk/dicom/result.h"
#include "vesk/dicom/tag.h"

class CElement;

namespace vesk::detail {

class CElementStore;
struct CNodeExtra;
struct ElementProbe;

// Where a node's value bytes are, or what the node keeps in their place when
// it has none: a state and eight bytes whose meaning the state gives. Nine
// bytes with no alignment of their own, so that they fit beside the node's
// small fields; the eight bytes are read and written with memcpy.
class ValueSlot {
public:
    enum State : std::uint8_t {
        kNone,     // no bytes: length 0 or less
        kInline,   // in the slot itself (Inline()), followed by a zero
        kMemory,   // at Data() in the tree's storage, followed by a zero
        kView,     // at Data(), inside bytes the tree keeps; no zero after them
        kInFile,   // at Offset() in the tree's file, read on demand
        kContent,  // no bytes, an undefined length: the encoded content begins at Offset() in the tree's file
        kTail,     // no bytes, a head node: Tail() is the last node before the end node
    };
    static constexpr std::size_t kInlineBytes = 7;

    State GetState() const { return state_; }
    bool Is(State state) const { return state_ == state; }

    const std::uint8_t* Inline() const
    {
        assert(Is(kInline));
        return payload_;
    }
    const std::uint8_t* Data() const
    {
        assert(Is(kMemory) || Is(kView));
        return Get<const std::uint8_t*>();
    }
    std::int64_t Offset() const
    {
        assert(Is(kInFile) || Is(kContent));
        return Get<std::int64_t>();
    }
    CElement* Tail() const
    {
        assert(Is(kTail));
        return Get<CElement*>();
    }

    void Clear() { state_ = kNone; }
    // Room for n bytes (at most kInlineBytes) in the slot, followed by a zero.
    std::uint8_t* SetInline(std::size_t n)
    {
        assert(n <= kInlineBytes);
        state_ = kInline;
        payload_[n] = 0;
        return payload_;
    }
    void SetMemory(const std::uint8_t* bytes) { Set(kMemory, bytes); }
    void SetView(const std::uint8_t* bytes) { Set(kView, bytes); }
    void SetInFile(std::int64_t offset) { Set(kInFile, offset); }
    void SetContent(std::int64_t offset) { Set(kContent, offset); }
    void SetTail(CElement* node) { Set(kTail, node); }

private:
    template <typename T>
    T Get() const
    {
        T got;
        std::memcpy(&got, payload_, sizeof got);
        return got;
    }
    template <typename T>
    void Set(State state, T value)
    {
        static_assert(sizeof value <= sizeof payload_, "a slot holds eight bytes");
        std::memcpy(payload_, &value, sizeof value);
        state_ = state;
    }

    State state_ = kNone;
    std::uint8_t payload_[kInlineBytes + 1] = {};
};
static_assert(sizeof(ValueSlot) == 9 && alignof(ValueSlot) == 1, "a slot packs beside the node's small fields");

// What a node is linked to: the storage it lives in, or, once it needs more
// than its fixed fields hold, the CNodeExtra that holds that and names the
// storage. One pointer whose lowest bit tells which.
class NodeLink {
public:
    NodeLink() = default;
    explicit NodeLink(CElementStore* store) : bits_(reinterpret_cast<std::uintptr_t>(store)) {}

    // The storage, either way; none for a node of its own that has needed
    // none yet. Defined in element.cpp, which knows CNodeExtra.
    CElementStore* Store() const;
    bool HasExtra() const { return bits_ & kExtraBit; }
    // None until SetExtra.
    CNodeExtra* Extra() const { return HasExtra() ? reinterpret_cast<CNodeExtra*>(bits_ - kExtraBit) : nullptr; }

    void SetStore(CElementStore* store) { bits_ = reinterpret_cast<std::uintptr_t>(store); }
    // `extra` names the storage the node had.
    void SetExtra(CNodeExtra* extra) { bits_ = reinterpret_cast<std::uintptr_t>(extra) | kExtraBit; }

private:
    static constexpr std::uintptr_t kExtraBit = 1;

    std::uintptr_t bits_ = 0;
};

}  // namespace vesk::detail

enum class NodeKind : std::int32_t {
    HeadNode = 0,
    EndNode = 1,
    ElementNode = 2,
};

class CElement {
public:
    // A node of its own, outside any tree; the items and values it is given
    // live in storage that it owns.
    explicit CElement(NodeKind kind);
    ~CElement();
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    // A new list: a head node linked to its end node. The head owns the
    // storage of every node and value later added below it.
    static std::unique_ptr<CElement> NewList();

    NodeKind GetKind() const { return static_cast<NodeKind>(kind); }
    std::uint16_t GetGroup() const { return group; }
    std::uint16_t GetElement() const { return element; }
    VRCode GetVR() const { return vr; }
    // Which later VR an Unrecognized one was, as its record said; None for
    // every other node.
    vesk::LaterVR GetLaterVR() const { return later_vr; }
    // The value length: a byte count up to 0xFFFFFFFE, or -1 when undefined.
    std::int64_t GetLength() const { return length == kUndefinedLength ? -1 : std::int64_t{length}; }
    // The byte order of the numbers in the value: that of the data set, or
    // little endian for the file meta group and nodes made by hand.
    vesk::ByteOrder GetByteOrder() const { return flags & kBigEndian ? vesk::ByteOrder::Big : vesk::ByteOrder::Little; }
    // max(length, 0) value bytes followed by a zero byte. A value still in
    // the file is read on the first call and kept; when the file no longer
    // holds it, the bytes are zeros and LoadValue tells why. The node caches
    // what it reads, so a tree must not be read from several threads at once.
    const std::uint8_t* GetValue() const;

    // The value read by its type. The first 16-bit unsigned number (US), in
    // the value's byte order; none for a value shorter than two bytes.
    std::optional<std::uint16_t> GetUint16() const;
    // The number at the start of an integer string (IS), as strtol reads it
    // (leading blanks, a sign, digits); none without one.
    std::optional<long> GetInteger() const;
    // The number at the start of a decimal string (DS), as
    // vesk::LeadingDecimal reads it; none without one.
    std::optional<double> GetDecimal() const;
    // The value as text without the blanks and NULs that pad its end.
    std::string GetText() const;
    CElement* GetNext() const { return next; }
    int GetSequenceCount() const;
    CElement* zGetSequence(int index) const;

    // Reads a value still in the file into memory, as GetValue would; fails
    // when the file no longer holds all of it.
    CResult LoadValue() const;
    // Copies n value bytes from `offset` on into `destination` without
    // reading the rest of the value; fails for a range outside the value or
    // when the file no longer holds it.
    CResult CopyValue(std::int64_t offset, void* destination, std::size_t n) const;
    // For an element of undefined length read from a file: copies n bytes of
    // its encoded content (its items, up to and past their delimiter) from
    // `offset` on, from the file. Fails when the tree does not know where the
    // content lies or the file ends first.
    CResult CopyContent(std::int64_t offset, void* destination, std::size_t n) const;

    void SetValue(const void* data, std::int64_t length);

    CResult InsertSequence(int index);
    CResult RemoveSequence(int index);
    CResult CreateElement(std::uint16_t group, std::uint16_t element, const void* data, std::int64_t length, VRCode vr,
                          CElement** node = nullptr);
    // As above, with tag, VR, length and value taken from a reader's record;
    // its value bytes are taken over, pointed at or left in the file as the
    // record holds them.
    CResult CreateElement(CTag& record, CElement** node = nullptr);
    // Keeps the record's value bytes in this tree's storage for as long as
    // the tree lives (reading them now if they are still in the file) and
    // turns the record into a view of them, so that nodes made from records
    // inside those bytes can point into them.
    CResult KeepValue(CTag& record, const std::uint8_t** bytes);
    CElement* SearchElement(std::uint16_t group, std::uint16_t element);
    CElement* SearchElement(vesk::tags::Tag tag) { return SearchElement(tag.group, tag.element); }
    const CElement* SearchElement(std::uint16_t group, std::uint16_t element) const;
    const CElement* SearchElement(vesk::tags::Tag tag) const { return SearchElement(tag.group, tag.element); }

private:
    friend struct vesk::detail::ElementProbe;
    using ValueSlot = vesk::detail::ValueSlot;

    enum Flags : std::uint8_t {
        kOwnsStore = 1,   // the storage is this node's own, freed with it
        kOwnsBlock = 2,   // the kMemory bytes are a block of the storage's own, given back on replacement
        kReadFailed = 4,  // the file no longer held the value when it was read
        kBigEndian = 8,   // the numbers in the value are big endian
        kUnordered = 16,  // a head node: its tags did not all arrive in ascending order
    };
    static constexpr std::size_t kInlineBytes = ValueSlot::kInlineBytes;

    CElement(NodeKind kind, vesk::detail::CElementStore* store);
    // A node in `store`'s memory, which lives as long as the store.
    static CElement* NewNode(vesk::detail::CElementStore* store, NodeKind kind);
    // The end node that closes every list of `store`: it holds nothing, and a
    // walk stops at it.
    static CElement* EndNode(vesk::detail::CElementStore* store);

    vesk::detail::CElementStore* Store() const { return link.Store(); }
    vesk::detail::CElementStore* OwnStore();
    vesk::detail::CElementStore* NewOwnStore();
    vesk::detail::CNodeExtra* Extra() const { return link.Extra(); }
    // The node's CNodeExtra, made on first use (by AddExtra, kept out of
    // line so that the common case stays a test of the link).
    vesk::detail::CNodeExtra* OwnExtra() { return link.HasExtra() ? link.Extra() : AddExtra(); }
    vesk::detail::CNodeExtra* AddExtra();

    // Gives the node n bytes in memory from `store`, followed by a zero;
    // returns where they go. Const for the value cache, whose fields are
    // mutable.
    std::uint8_t* PrepareBytes(std::size_t n, vesk::detail::CElementStore* store) const;
    void ReleaseValue();
    // Reads the value's bytes from `file` into memory; when the file no
    // longer holds them all they are zeros and the node remembers the
    // failure.
    bool ReadInto(const vesk::CValueFile* file, std::int64_t offset, vesk::detail::CElementStore* store) const;
    const std::uint8_t* ReadFromFile() const;

    CElement* NewItemList();
    // The last node before the end node of a head node's list (the head
    // itself when the list is empty), or none when the head keeps no
    // insertion state.
    CElement* Tail() const;
    void SetTail(CElement* node);
    CElement* FindOrInsertElement(std::uint16_t group, std::uint16_t element);
    CElement* InsertAfter(CElement* node, std::uint16_t group, std::uint16_t element);
    void BuildIndex(vesk::detail::CNodeExtra& extra);

    // The value of a node that was never given one: no bytes, then the zero.
    static constexpr std::uint8_t kNoValue = 0;

    // Lengths as the format writes them, in 32 bits, so that a node stays
    // small: 0xFFFFFFFF stands for undefined.
    static constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;
    static std::uint32_t StoredLength(std::int64_t length);

    std::uint16_t group = 0;
    std::uint16_t element = 0;
    std::uint32_t length = 0;
    VRCode vr = VRCode::UN;
    std::uint8_t kind;
    mutable std::uint8_t flags = 0;
    // Packed after the small fields, so that with the two pointers the node
    // takes 40 bytes.
    mutable ValueSlot value;
    vesk::LaterVR later_vr = vesk::LaterVR::None;
    CElement* next = nullptr;
    vesk::detail::NodeLink link;
};
