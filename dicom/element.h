// A node of the element tree. Each level is a doubly linked list from a head
// node to an end node; an element node may own items, each the head node of a
// list of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dicom/byte_buffer.h"
#include "dicom/result.h"

enum NodeKind : std::int32_t {
    HeadNode = 0,
    EndNode = 1,
    ElementNode = 2,
};

class CElement {
public:
    explicit CElement(NodeKind kind);
    ~CElement();
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    // A new list: a head node linked to its end node.
    static std::unique_ptr<CElement> NewList();

    NodeKind GetKind() const { return kind; }
    std::uint16_t GetGroup() const { return group; }
    std::uint16_t GetElement() const { return element; }
    std::int32_t GetVR() const { return vr; }
    std::int32_t GetLength() const { return length; }
    // max(length, 0) value bytes followed by a zero byte.
    const std::uint8_t* GetValue() const { return value.empty() ? &kNoValue : value.data(); }
    CElement* GetNext() const { return next; }
    int GetSequenceCount() const { return static_cast<int>(items.size()); }
    CElement* zGetSequence(int index) const;

    void SetValue(const void* data, int length);
    // Takes the bytes (as many as a non-negative length says) without copying.
    void SetValue(ByteBuffer&& data, int length);

    CResult InsertSequence(int index);
    CResult RemoveSequence(int index);
    CResult CreateElement(std::uint16_t group, std::uint16_t element, const void* data,
                          std::int32_t length, std::int32_t vr);
    // As above, taking the value bytes, and telling which node got them.
    CResult CreateElement(std::uint16_t group, std::uint16_t element, ByteBuffer&& data,
                          std::int32_t length, std::int32_t vr, CElement** node = nullptr);
    CElement* SearchElement(std::uint16_t group, std::uint16_t element);

private:
    // Head nodes of lists whose tags arrived out of order: where each tag is,
    // and the first node of each group.
    struct ListIndex {
        std::unordered_map<std::uint32_t, CElement*> tags;
        std::map<std::uint16_t, CElement*> first_of_group;
    };
    static std::uint32_t TagKey(std::uint16_t group, std::uint16_t element)
    {
        return static_cast<std::uint32_t>(group) << 16 | element;
    }

    CElement* FindOrInsertElement(CElement* start, std::uint16_t group, std::uint16_t element);
    CElement* InsertBefore(CElement* node, std::uint16_t group, std::uint16_t element);
    void BuildIndex();
    // The end node of this head node's list, found from its last known place.
    CElement* FindEnd();

    // The value of a node that was never given one: no bytes, then the zero.
    // A new node shares it, so that creating one allocates nothing for it.
    static constexpr std::uint8_t kNoValue = 0;

    NodeKind kind;
    std::uint16_t group = 0;
    std::uint16_t element = 0;
    std::int32_t vr = 0;
    std::int32_t length = 0;
    ByteBuffer value;
    std::vector<std::unique_ptr<CElement>> items;
    CElement* next = nullptr;
    CElement* prev = nullptr;
    // Head nodes only: the end node, so that appending in tag order, the
    // usual case, need not walk the list; whether every tag so far came in
    // ascending order; and the index once one did not.
    CElement* end_hint = nullptr;
    bool tags_ascending = true;
    std::unique_ptr<ListIndex> index;
};
