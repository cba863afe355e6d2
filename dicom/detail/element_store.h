// The storage of one element tree: its nodes, the bytes of its values, and
// the file that its deferred values are read from. Everything is freed
// together when the tree goes, so that a tree of many small elements costs a
// few large allocations instead of one per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vesk/dicom/byte_buffer.h"
#include "vesk/dicom/value_file.h"

class CElement;

namespace vesk::detail {

class CElementStore;

// The items of an element node: head nodes, in an array of the store's.
struct ItemList {
    CElement** heads = nullptr;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
};

// What a node needs beyond its fixed fields: the items of an element node,
// and the insertion state of a head node's list that its own fields cannot
// hold.
struct CNodeExtra {
    // Where a tag is, and the last node of each group, in a list whose tags
    // did not all arrive in ascending order.
    struct ListIndex {
        std::unordered_map<std::uint32_t, CElement*> tags;
        std::map<std::uint16_t, CElement*> last_of_group;
    };

    CElementStore* store = nullptr;
    ItemList items;
    // Head nodes given a value of their own: the last node before the end
    // node (the head itself when the list is empty), so that appending needs
    // no walk. Other heads keep it in their value slot.
    CElement* tail = nullptr;
    std::unique_ptr<ListIndex> index;
};

class CElementStore {
public:
    CElementStore() = default;
    ~CElementStore();
    CElementStore(const CElementStore&) = delete;
    CElementStore& operator=(const CElementStore&) = delete;

    // The size and alignment of a node, whose chunks the store lays out
    // without knowing the type (element.cpp checks that they fit): nodes
    // follow each other kNodeBytes apart from the start of a chunk.
    static constexpr std::size_t kNodeBytes = 40;
    static constexpr std::size_t kNodeAlign = 8;
    static_assert(kNodeBytes % kNodeAlign == 0 && kNodeAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "every node of a chunk is aligned");

    // Room for a node, kNodeBytes aligned to kNodeAlign, that lives as long as
    // the store; a node there is never destroyed on its own.
    void* NewNodeRoom();
    // The end node that closes every list of the store, once there is one.
    CElement* GetEndNode() const { return end_node_; }
    void SetEndNode(CElement* node) { end_node_ = node; }
    CNodeExtra* NewExtra();
    // Puts `head` at `index` of `items`, moving the later ones up.
    void InsertItem(ItemList& items, std::size_t index, CElement* head);

    // n bytes (plus nothing: callers ask for the zero they want) that live as
    // long as the store. Large requests get a block of their own, which
    // Release can give back early.
    std::uint8_t* NewBytes(std::size_t n);
    bool IsOwnBlock(std::size_t n) const { return n > kSmallBytes; }
    // Keeps a value buffer's bytes as they are, with a zero written after the
    // first n; the returned block may be given back with Release.
    std::uint8_t* Adopt(vesk::ByteBuffer&& bytes, std::size_t n);
    void Release(const std::uint8_t* block);

    // The file that deferred values of this tree are read from. A tree reads
    // from one file; Accepts tells whether `file` is it (taking it when the
    // tree has none yet).
    bool Accepts(const std::shared_ptr<const vesk::CValueFile>& file);
    const vesk::CValueFile* File() const { return file_.get(); }

private:
    static constexpr std::size_t kSmallBytes = 4096;
    static constexpr std::size_t kByteChunk = 64 * 1024;
    static constexpr std::size_t kFirstNodeChunk = 64;
    static constexpr std::size_t kLastNodeChunk = 4096;

    // n bytes aligned for pointers.
    void* NewAligned(std::size_t n);

    std::vector<void*> node_chunks_;
    CElement* end_node_ = nullptr;
    std::size_t node_chunk_size_ = 0;
    std::size_t nodes_left_ = 0;
    unsigned char* next_node_ = nullptr;

    std::vector<std::unique_ptr<std::uint8_t[]>> byte_chunks_;
    std::uint8_t* next_byte_ = nullptr;
    std::size_t bytes_left_ = 0;

    std::unordered_map<const std::uint8_t*, vesk::ByteBuffer> blocks_;
    std::deque<CNodeExtra> extras_;
    std::shared_ptr<const vesk::CValueFile> file_;
};

}  // namespace vesk::detail
