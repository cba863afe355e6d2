#include "dicom/element.h"

#include "dicom/messages.h"

CElement::CElement(NodeKind kind) : kind(kind)
{
}

CElement::~CElement()
{
    // Items go first to last, as repeated removal of item 0 would.
    for (auto& item : items) item.reset();
    items.clear();
    if (kind == HeadNode) {
        // Iterative, so a long list cannot exhaust the stack.
        CElement* node = next;
        while (node) {
            CElement* following = node->next;
            delete node;
            node = following;
        }
    }
}

std::unique_ptr<CElement> CElement::NewList()
{
    auto head = std::make_unique<CElement>(HeadNode);
    auto* end = new CElement(EndNode);
    head->next = end;
    end->prev = head.get();
    head->end_hint = end;
    return head;
}

CElement* CElement::zGetSequence(int index) const
{
    if (index < 0 || index >= GetSequenceCount()) return nullptr;
    return items[static_cast<std::size_t>(index)].get();
}

void CElement::SetValue(const void* data, int length)
{
    SetValue(CopyValueBytes(data, length), length);
}

void CElement::SetValue(ByteBuffer&& data, int length)
{
    value = std::move(data);
    value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    value.push_back(0);
    this->length = length;
}

CResult CElement::InsertSequence(int index)
{
    if (index < 0 || index > GetSequenceCount())
        return CResult::Failure(CResult::kFailure, vesk::text::kBadItemIndex);
    items.insert(items.begin() + index, NewList());
    return CResult();
}

CResult CElement::RemoveSequence(int index)
{
    if (index < 0 || index >= GetSequenceCount())
        return CResult::Failure(CResult::kFailure, vesk::text::kBadItemIndex);
    items.erase(items.begin() + index);
    return CResult();
}

CResult CElement::CreateElement(std::uint16_t group, std::uint16_t element, const void* data,
                                std::int32_t length, std::int32_t vr)
{
    return CreateElement(group, element, CopyValueBytes(data, length), length, vr);
}

CResult CElement::CreateElement(std::uint16_t group, std::uint16_t element, ByteBuffer&& data,
                                std::int32_t length, std::int32_t vr, CElement** node)
{
    if (kind != HeadNode) return CResult::Failure(CResult::kFailure, vesk::text::kNotHeadNode);
    CElement* n = FindOrInsertElement(next, group, element);
    if (!n) return CResult::Failure(CResult::kFailure, vesk::text::kNoEndNode);
    n->SetValue(std::move(data), length);
    n->vr = vr;
    if (node) *node = n;
    return CResult();
}

CElement* CElement::FindEnd()
{
    if (!end_hint || end_hint->kind != EndNode) {
        end_hint = nullptr;
        for (CElement* p = next; p; p = p->next) {
            if (p->kind == EndNode) {
                end_hint = p;
                break;
            }
        }
    }
    return end_hint;
}

CElement* CElement::InsertBefore(CElement* p, std::uint16_t group, std::uint16_t element)
{
    auto* created = new CElement(ElementNode);
    created->group = group;
    created->element = element;
    created->prev = p->prev;
    created->next = p;
    if (p->prev) p->prev->next = created;
    p->prev = created;
    return created;
}

void CElement::BuildIndex()
{
    index = std::make_unique<ListIndex>();
    for (CElement* p = next; p && p->kind != EndNode; p = p->next) {
        if (p->kind != ElementNode) continue;
        index->tags.emplace(TagKey(p->group, p->element), p);
        index->first_of_group.emplace(p->group, p);
    }
}

CElement* CElement::FindOrInsertElement(CElement* start, std::uint16_t group, std::uint16_t element)
{
    CElement* end = kind == HeadNode && start == next ? FindEnd() : nullptr;
    if (end && end->prev) {
        const std::uint32_t key = TagKey(group, element);
        const CElement* last = end->prev;
        // Tags in ascending order, as files store them: a tag above the last
        // one is new, and its place is the end.
        if (!index && tags_ascending && (last->kind != ElementNode || TagKey(last->group, last->element) < key))
            return InsertBefore(end, group, element);
        // Otherwise an index finds the tag, or the first node of the next
        // group, before which the walk from the front would insert it.
        tags_ascending = false;
        if (!index) BuildIndex();
        if (auto found = index->tags.find(key); found != index->tags.end()) return found->second;
        auto following = index->first_of_group.upper_bound(group);
        CElement* created = InsertBefore(following == index->first_of_group.end() ? end : following->second, group,
                                         element);
        index->tags.emplace(key, created);
        index->first_of_group.emplace(group, created);
        return created;
    }
    for (CElement* p = start; p; p = p->next) {
        if (p->kind == ElementNode && p->group == group && p->element == element) return p;
        if (p->kind == EndNode || (p->kind == ElementNode && p->group > group)) return InsertBefore(p, group, element);
    }
    return nullptr;
}

CElement* CElement::SearchElement(std::uint16_t group, std::uint16_t element)
{
    for (CElement* p = this; p; p = p->next) {
        if (p->kind == EndNode) return nullptr;
        if (p->kind == ElementNode && p->group == group && p->element == element) return p;
    }
    return nullptr;
}
