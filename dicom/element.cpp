#include "vesk/dicom/element.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "vesk/dicom/detail/element_store.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/tag_reader.h"
#include "vesk/dicom/value_text.h"

using vesk::detail::CElementStore;
using vesk::detail::CNodeExtra;
using vesk::detail::NodeLink;

static_assert(sizeof(CElement) <= 40, "trees hold hundreds of thousands of nodes: a node stays within 40 bytes");
static_assert(sizeof(CElement) == CElementStore::kNodeBytes && alignof(CElement) <= CElementStore::kNodeAlign,
              "the store lays its node chunks out for nodes of this size");
static_assert(alignof(CNodeExtra) > 1, "NodeLink keeps its tag in the lowest bit of the address");

namespace {

std::uint32_t TagKey(std::uint16_t group, std::uint16_t element)
{
    return static_cast<std::uint32_t>(group) << 16 | element;
}

std::size_t ByteCount(std::int64_t length)
{
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// The file no longer holds a value of (group,element): the user's text, then
// which value and, where known, how many of its bytes at what offset.
CResult ValueChanged(std::uint16_t group, std::uint16_t element, std::size_t wanted = 0, std::int64_t at = 0)
{
    CResult result = CResult::Failure(CResult::kFailure, vesk::text::kValueChanged);
    char detail[128];
    if (wanted)
        std::snprintf(detail, sizeof detail, "(%04x,%04x): %zu bytes at file offset %lld are no longer there", group,
                      element, wanted, static_cast<long long>(at));
    else
        std::snprintf(detail, sizeof detail, "(%04x,%04x): the file no longer holds the value", group, element);
    result.AddMessage(detail);
    return result;
}

}  // namespace

CElement::CElement(NodeKind node_kind) : kind(static_cast<std::uint8_t>(node_kind))
{
}

CElement::CElement(NodeKind node_kind, CElementStore* store) : kind(static_cast<std::uint8_t>(node_kind)), link(store)
{
}

CElementStore* NodeLink::Store() const
{
    if (HasExtra()) return Extra()->store;
    return reinterpret_cast<CElementStore*>(bits_);
}

CElement* CElement::NewNode(CElementStore* store, NodeKind kind)
{
    return new (store->NewNodeRoom()) CElement(kind, store);
}

CElement* CElement::EndNode(CElementStore* store)
{
    CElement* end = store->GetEndNode();
    if (!end) {
        end = NewNode(store, NodeKind::EndNode);
        store->SetEndNode(end);
    }
    return end;
}

inline CElementStore* CElement::OwnStore()
{
    if (CElementStore* store = Store()) return store;
    return NewOwnStore();
}

CElementStore* CElement::NewOwnStore()
{
    auto* store = new CElementStore;
    link.SetStore(store);
    flags |= kOwnsStore;
    return store;
}

CElement::~CElement()
{
    // Every node below this one, and every value byte, lives in the storage;
    // nodes that do not own it are freed with it, never on their own.
    if (flags & kOwnsStore) delete Store();
}

std::unique_ptr<CElement> CElement::NewList()
{
    auto head = std::make_unique<CElement>(NodeKind::HeadNode);
    head->next = EndNode(head->OwnStore());
    head->SetTail(head.get());
    return head;
}

CElement* CElement::NewItemList()
{
    CElementStore* store = OwnStore();
    CElement* head = NewNode(store, NodeKind::HeadNode);
    head->next = EndNode(store);
    head->SetTail(head);
    return head;
}

CElement* CElement::Tail() const
{
    if (value.Is(ValueSlot::kTail)) return value.Tail();
    const CNodeExtra* x = Extra();
    return x ? x->tail : nullptr;
}

void CElement::SetTail(CElement* node)
{
    // A head node has no value of its own, so its value slot holds the tail
    // until somebody gives it one; from then on its CNodeExtra does.
    const CNodeExtra* x = Extra();
    if (value.Is(ValueSlot::kTail) || (value.Is(ValueSlot::kNone) && !(x && x->tail)))
        value.SetTail(node);
    else
        OwnExtra()->tail = node;
}

CNodeExtra* CElement::AddExtra()
{
    CElementStore* store = OwnStore();
    CNodeExtra* created = store->NewExtra();
    created->store = store;
    link.SetExtra(created);
    return created;
}

int CElement::GetSequenceCount() const
{
    const CNodeExtra* x = Extra();
    return x ? static_cast<int>(x->items.size) : 0;
}

CElement* CElement::zGetSequence(int index) const
{
    if (index < 0 || index >= GetSequenceCount()) return nullptr;
    return Extra()->items.heads[index];
}

std::uint8_t* CElement::PrepareBytes(std::size_t n, CElementStore* store) const
{
    if (n == 0) {
        value.Clear();
        return nullptr;
    }
    if (n <= kInlineBytes) return value.SetInline(n);
    std::uint8_t* bytes = store->NewBytes(n + 1);
    if (store->IsOwnBlock(n + 1)) flags |= kOwnsBlock;
    bytes[n] = 0;
    value.SetMemory(bytes);
    return bytes;
}

void CElement::ReleaseValue()
{
    if (flags & kOwnsBlock) Store()->Release(value.Data());
    flags &= static_cast<std::uint8_t>(~(kOwnsBlock | kReadFailed | kBigEndian));
    value.Clear();
}

bool CElement::ReadInto(const vesk::CValueFile* file, std::int64_t offset, CElementStore* store) const
{
    const std::size_t n = ByteCount(GetLength());
    std::uint8_t* bytes = PrepareBytes(n, store);
    if (file && file->ReadAt(bytes, n, offset) == n) return true;
    // Never other bytes than the file's: what arrived is dropped too.
    std::memset(bytes, 0, n);
    flags |= kReadFailed;
    return false;
}

const std::uint8_t* CElement::ReadFromFile() const
{
    // Only nodes of a tree hold values in the file, so the node has the
    // tree's storage to take its bytes in.
    ReadInto(Store()->File(), value.Offset(), Store());
    return GetValue();
}

const std::uint8_t* CElement::GetValue() const
{
    switch (value.GetState()) {
    case ValueSlot::kInline: return value.Inline();
    case ValueSlot::kMemory: return value.Data();
    case ValueSlot::kView: {
        // The zero the caller may rely on needs bytes of the node's own.
        const std::uint8_t* source = value.Data();
        std::uint8_t* bytes = PrepareBytes(ByteCount(GetLength()), Store());
        std::memcpy(bytes, source, ByteCount(GetLength()));
        return bytes;
    }
    case ValueSlot::kInFile: return ReadFromFile();
    default: return &kNoValue;
    }
}

CResult CElement::LoadValue() const
{
    if (value.Is(ValueSlot::kInFile)) ReadFromFile();
    if (flags & kReadFailed) return ValueChanged(group, element);
    return CResult();
}

CResult CElement::CopyValue(std::int64_t offset, void* destination, std::size_t n) const
{
    const auto size = static_cast<std::int64_t>(ByteCount(GetLength()));
    if (offset < 0 || offset > size || n > static_cast<std::uint64_t>(size - offset))
        return CResult::Failure(CResult::kFailure, vesk::text::kValueRange);
    if (flags & kReadFailed) return ValueChanged(group, element);
    if (n == 0) return CResult();
    if (value.Is(ValueSlot::kInFile)) {
        const vesk::CValueFile* file = Store()->File();
        if (!file || file->ReadAt(destination, n, value.Offset() + offset) < n)
            return ValueChanged(group, element, n, value.Offset() + offset);
        return CResult();
    }
    const std::uint8_t* bytes = value.Is(ValueSlot::kInline) ? value.Inline() : value.Data();
    std::memcpy(destination, bytes + offset, n);
    return CResult();
}

CResult CElement::CopyContent(std::int64_t offset, void* destination, std::size_t n) const
{
    const vesk::CValueFile* file = value.Is(ValueSlot::kContent) ? Store()->File() : nullptr;
    if (!file || offset < 0) return CResult::Failure(CResult::kFailure, vesk::text::kValueRange);
    if (file->ReadAt(destination, n, value.Offset() + offset) < n)
        return CResult::Failure(CResult::kFailure, vesk::text::kValueRange);
    return CResult();
}

void CElement::SetValue(const void* data, std::int64_t value_length)
{
    if (value.Is(ValueSlot::kTail)) {
        // A head node given a value: its tail moves out of the value slot.
        CElement* tail = value.Tail();
        value.Clear();
        OwnExtra()->tail = tail;
    }
    ReleaseValue();
    this->length = StoredLength(value_length);
    const std::size_t n = ByteCount(GetLength());
    std::uint8_t* bytes = PrepareBytes(n, n > kInlineBytes ? OwnStore() : nullptr);
    if (n) {
        if (data)
            std::memcpy(bytes, data, n);
        else
            std::memset(bytes, 0, n);
    }
}

std::uint32_t CElement::StoredLength(std::int64_t length)
{
    if (length < 0) return kUndefinedLength;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(length, kUndefinedLength - 1));
}

CResult CElement::InsertSequence(int index)
{
    if (index < 0 || index > GetSequenceCount()) return CResult::Failure(CResult::kFailure, vesk::text::kBadItemIndex);
    CElement* item = NewItemList();
    Store()->InsertItem(OwnExtra()->items, static_cast<std::size_t>(index), item);
    return CResult();
}

CResult CElement::RemoveSequence(int index)
{
    if (index < 0 || index >= GetSequenceCount()) return CResult::Failure(CResult::kFailure, vesk::text::kBadItemIndex);
    // The item's nodes stay in the storage until the tree goes.
    auto& items = Extra()->items;
    std::memmove(items.heads + index, items.heads + index + 1,
                 (items.size - static_cast<std::uint32_t>(index) - 1) * sizeof(CElement*));
    --items.size;
    return CResult();
}

CResult CElement::CreateElement(std::uint16_t tag_group, std::uint16_t tag_element, const void* data,
                                std::int64_t value_length, VRCode value_vr, CElement** node)
{
    if (GetKind() != NodeKind::HeadNode) return CResult::Failure(CResult::kFailure, vesk::text::kNotHeadNode);
    CElement* n = FindOrInsertElement(tag_group, tag_element);
    if (!n) return CResult::Failure(CResult::kFailure, vesk::text::kNoEndNode);
    n->SetValue(data, value_length);
    n->vr = value_vr;
    n->later_vr = vesk::LaterVR::None;
    if (node) *node = n;
    return CResult();
}

CResult CElement::CreateElement(CTag& record, CElement** node)
{
    if (GetKind() != NodeKind::HeadNode) return CResult::Failure(CResult::kFailure, vesk::text::kNotHeadNode);
    CElement* n = FindOrInsertElement(record.GetGroup(), record.GetElement());
    if (!n) return CResult::Failure(CResult::kFailure, vesk::text::kNoEndNode);
    n->ReleaseValue();
    n->length = StoredLength(record.GetLength());
    n->vr = record.GetVR();
    n->later_vr = record.GetLaterVR();
    if (record.GetByteOrder() == vesk::ByteOrder::Big) n->flags |= kBigEndian;
    if (node) *node = n;

    const std::size_t count = ByteCount(n->GetLength());
    if (n->GetLength() == -1 && record.IsInFile() && n->OwnStore()->Accepts(record.GetValueFile())) {
        n->value.SetContent(record.GetValueOffset());
    }
    if (count == 0) return CResult();
    CElementStore* store = n->OwnStore();
    if (record.IsInFile()) {
        if (store->Accepts(record.GetValueFile())) {
            n->value.SetInFile(record.GetValueOffset());
        } else if (!n->ReadInto(record.GetValueFile().get(), record.GetValueOffset(), store)) {
            return ValueChanged(n->group, n->element, count, record.GetValueOffset());
        }
        return CResult();
    }
    if (count > kInlineBytes && record.IsView()) {
        n->value.SetView(record.GetValue());
    } else if (store->IsOwnBlock(count + 1)) {
        // A large value the record read for itself: its buffer is taken over
        // (a buffer of more than a few bytes never lies inside the object).
        n->value.SetMemory(store->Adopt(record.TakeValue(), count));
        n->flags |= kOwnsBlock;
    } else {
        std::memcpy(n->PrepareBytes(count, store), record.GetValue(), count);
    }
    return CResult();
}

CResult CElement::KeepValue(CTag& record, const std::uint8_t** bytes)
{
    const std::size_t count = ByteCount(record.GetLength());
    *bytes = record.GetValue();
    if (record.IsView() || count == 0) return CResult();
    CElementStore* store = OwnStore();
    std::uint8_t* kept = nullptr;
    if (record.IsInFile()) {
        kept = store->NewBytes(count + 1);
        if (record.GetValueFile()->ReadAt(kept, count, record.GetValueOffset()) < count)
            return ValueChanged(record.GetGroup(), record.GetElement(), count, record.GetValueOffset());
        kept[count] = 0;
    } else if (store->IsOwnBlock(count + 1)) {
        kept = store->Adopt(record.TakeValue(), count);
    } else {
        kept = store->NewBytes(count + 1);
        std::memcpy(kept, record.GetValue(), count);
        kept[count] = 0;
    }
    record.SetValueView(kept, record.GetLength());
    *bytes = kept;
    return CResult();
}

CElement* CElement::InsertAfter(CElement* node, std::uint16_t tag_group, std::uint16_t tag_element)
{
    CElement* created = NewNode(OwnStore(), NodeKind::ElementNode);
    created->group = tag_group;
    created->element = tag_element;
    created->next = node->next;
    node->next = created;
    if (Tail() == node) SetTail(created);
    return created;
}

void CElement::BuildIndex(CNodeExtra& x)
{
    x.index = std::make_unique<CNodeExtra::ListIndex>();
    for (CElement* p = next; p && p->GetKind() != NodeKind::EndNode; p = p->next) {
        if (p->GetKind() != NodeKind::ElementNode) continue;
        x.index->tags.emplace(TagKey(p->group, p->element), p);
        x.index->last_of_group[p->group] = p;
    }
}

CElement* CElement::FindOrInsertElement(std::uint16_t tag_group, std::uint16_t tag_element)
{
    if (CElement* last = Tail()) {
        const std::uint32_t key = TagKey(tag_group, tag_element);
        // Tags in ascending order, as files store them: a tag above the last
        // one is new, and its place is the end.
        if (!(flags & kUnordered) &&
            (last->GetKind() != NodeKind::ElementNode || TagKey(last->group, last->element) < key))
            return InsertAfter(last, tag_group, tag_element);
        // Otherwise an index finds the tag, or the last node of the greatest
        // group not above it, after which the walk from the front would
        // insert it.
        flags |= kUnordered;
        CNodeExtra* x = OwnExtra();
        if (!x->index) BuildIndex(*x);
        auto& index = *x->index;
        if (auto found = index.tags.find(key); found != index.tags.end()) return found->second;
        auto following = index.last_of_group.upper_bound(tag_group);
        CElement* after = following == index.last_of_group.begin() ? this : std::prev(following)->second;
        CElement* created = InsertAfter(after, tag_group, tag_element);
        index.tags.emplace(key, created);
        index.last_of_group[tag_group] = created;
        return created;
    }
    // A head that keeps no insertion state: the walk from the front.
    CElement* before = this;
    for (CElement* p = next; p; before = p, p = p->next) {
        if (p->GetKind() == NodeKind::ElementNode && p->group == tag_group && p->element == tag_element) return p;
        if (p->GetKind() == NodeKind::EndNode || (p->GetKind() == NodeKind::ElementNode && p->group > tag_group))
            return InsertAfter(before, tag_group, tag_element);
    }
    return nullptr;
}

const CElement* CElement::SearchElement(std::uint16_t tag_group, std::uint16_t tag_element) const
{
    for (const CElement* p = this; p; p = p->next) {
        if (p->GetKind() == NodeKind::EndNode) return nullptr;
        if (p->GetKind() == NodeKind::ElementNode && p->group == tag_group && p->element == tag_element) return p;
    }
    return nullptr;
}

CElement* CElement::SearchElement(std::uint16_t tag_group, std::uint16_t tag_element)
{
    return const_cast<CElement*>(static_cast<const CElement*>(this)->SearchElement(tag_group, tag_element));
}

std::optional<std::uint16_t> CElement::GetUint16() const
{
    std::uint8_t bytes[2];
    if (GetLength() < 2 || CopyValue(0, bytes, 2).IsError()) return std::nullopt;
    return vesk::ReadU16(bytes, GetByteOrder());
}

std::optional<long> CElement::GetInteger() const
{
    if (GetLength() <= 0) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(GetValue());
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text) return std::nullopt;
    return number;
}

std::optional<double> CElement::GetDecimal() const
{
    return vesk::LeadingDecimal(reinterpret_cast<const char*>(GetValue()));
}

std::string CElement::GetText() const
{
    const auto* text = reinterpret_cast<const char*>(GetValue());
    std::size_t n = ByteCount(GetLength());
    while (n && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return std::string(text, n);
}
