#include "dicom/detail/element_store.h"

#include <algorithm>
#include <new>

#include "dicom/element.h"

vesk::detail::CElementStore::~CElementStore()
{
    // Nodes hold nothing that needs their destructor: what they own lives in
    // this store too.
    for (void* chunk : node_chunks_) ::operator delete(chunk);
}

CElement* vesk::detail::CElementStore::NewNode(NodeKind kind)
{
    if (nodes_left_ == 0) {
        // Chunks grow, so that a small tree stays small and a large one
        // takes few allocations.
        node_chunk_size_ = std::min(node_chunk_size_ ? 2 * node_chunk_size_ : kFirstNodeChunk, kLastNodeChunk);
        void* chunk = ::operator new(node_chunk_size_ * sizeof(CElement));
        node_chunks_.push_back(chunk);
        next_node_ = static_cast<CElement*>(chunk);
        nodes_left_ = node_chunk_size_;
    }
    --nodes_left_;
    return new (next_node_++) CElement(kind, this);
}

vesk::detail::CNodeExtra* vesk::detail::CElementStore::NewExtra()
{
    extras_.emplace_back();
    return &extras_.back();
}

std::uint8_t* vesk::detail::CElementStore::NewBytes(std::size_t n)
{
    if (IsOwnBlock(n)) return Adopt(vesk::ByteBuffer(n), n - 1);
    if (n > bytes_left_) {
        byte_chunks_.push_back(std::make_unique<std::uint8_t[]>(kByteChunk));
        next_byte_ = byte_chunks_.back().get();
        bytes_left_ = kByteChunk;
    }
    std::uint8_t* bytes = next_byte_;
    next_byte_ += n;
    bytes_left_ -= n;
    return bytes;
}

std::uint8_t* vesk::detail::CElementStore::Adopt(vesk::ByteBuffer&& bytes, std::size_t n)
{
    bytes.reserve(n + 1);
    bytes.resize(n + 1);
    bytes[n] = 0;
    std::uint8_t* data = bytes.data();
    blocks_.emplace(data, std::move(bytes));
    return data;
}

void vesk::detail::CElementStore::Release(const std::uint8_t* block)
{
    blocks_.erase(block);
}

bool vesk::detail::CElementStore::Accepts(const std::shared_ptr<const vesk::CValueFile>& file)
{
    if (!file_) file_ = file;
    return file_ == file;
}
