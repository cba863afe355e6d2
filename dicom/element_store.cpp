#include "vesk/dicom/detail/element_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vesk::detail {

CElementStore::~CElementStore()
{
    // Nodes hold nothing that needs their destructor: what they own lives in
    // this store too.
    for (void* chunk : node_chunks_) ::operator delete(chunk);
}

void* CElementStore::NewNodeRoom()
{
    if (nodes_left_ == 0) {
        // Chunks grow, so that a small tree stays small and a large one
        // takes few allocations.
        node_chunk_size_ = std::min(node_chunk_size_ ? 2 * node_chunk_size_ : kFirstNodeChunk, kLastNodeChunk);
        const std::size_t chunk_bytes = node_chunk_size_ * kNodeBytes;
        void* chunk = ::operator new(chunk_bytes);
        node_chunks_.push_back(chunk);
        next_node_ = static_cast<unsigned char*>(chunk);
        nodes_left_ = node_chunk_size_;
    }
    --nodes_left_;
    void* room = next_node_;
    next_node_ += kNodeBytes;
    return room;
}

CNodeExtra* CElementStore::NewExtra()
{
    extras_.emplace_back();
    return &extras_.back();
}

void CElementStore::InsertItem(ItemList& items, std::size_t index, CElement* head)
{
    if (items.size == items.capacity) {
        // The old array stays in the store until the tree goes: doubling
        // keeps what is left behind below what is in use.
        const std::uint32_t capacity = items.capacity ? 2 * items.capacity : 1;
        auto* bigger = static_cast<CElement**>(NewAligned(capacity * sizeof(CElement*)));
        if (items.size) std::memcpy(bigger, items.heads, items.size * sizeof(CElement*));
        items.heads = bigger;
        items.capacity = capacity;
    }
    std::memmove(items.heads + index + 1, items.heads + index, (items.size - index) * sizeof(CElement*));
    items.heads[index] = head;
    ++items.size;
}

void* CElementStore::NewAligned(std::size_t n)
{
    const std::size_t skip = reinterpret_cast<std::uintptr_t>(next_byte_) % alignof(CElement*);
    const std::size_t pad = skip ? alignof(CElement*) - skip : 0;
    if (!IsOwnBlock(n) && pad + n <= bytes_left_) {
        next_byte_ += pad;
        bytes_left_ -= pad;
    }
    // A chunk of its own or a new one begins aligned.
    return NewBytes(n);
}

std::uint8_t* CElementStore::NewBytes(std::size_t n)
{
    if (IsOwnBlock(n)) return Adopt(ByteBuffer(n), n - 1);
    if (n > bytes_left_) {
        // Not zeroed: every byte is written before it is read.
        byte_chunks_.emplace_back(new std::uint8_t[kByteChunk]);
        next_byte_ = byte_chunks_.back().get();
        bytes_left_ = kByteChunk;
    }
    std::uint8_t* bytes = next_byte_;
    next_byte_ += n;
    bytes_left_ -= n;
    return bytes;
}

std::uint8_t* CElementStore::Adopt(ByteBuffer&& bytes, std::size_t n)
{
    bytes.reserve(n + 1);
    bytes.resize(n + 1);
    bytes[n] = 0;
    std::uint8_t* data = bytes.data();
    blocks_.emplace(data, std::move(bytes));
    return data;
}

void CElementStore::Release(const std::uint8_t* block)
{
    blocks_.erase(block);
}

bool CElementStore::Accepts(const std::shared_ptr<const CValueFile>& file)
{
    if (!file_) file_ = file;
    return file_ == file;
}

}  // namespace vesk::detail
