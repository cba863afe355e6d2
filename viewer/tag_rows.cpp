#include "viewer/tag_rows.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "vesk/dicom/element_text.h"

struct CTagRows::Row {
    Row(const CElement* n, const Row* p, int i, bool w, const vesk::CCharacterSet& s)
        : node(n), parent(p), item(i), whole(w), set(s)
    {
    }

    // An element, or the head of an item's list (of the data set's, at the
    // top).
    const CElement* node;
    const Row* parent;
    // An item's number, from 1; 0 for the others.
    int item;
    // Every row below is kept: no search, or this row or one above it holds
    // the text.
    bool whole;
    bool made = false;
    // What an element's value is read in; of an item and the top, what the
    // values of its list are.
    vesk::CCharacterSet set;
    std::vector<const Row*> children;
};

namespace {

constexpr char kItemTag[] = "(fffe,e000)";

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "(gggg,eeee)" into `out`, with its terminating zero.
void TagText(const CElement& e, char (&out)[12])
{
    std::snprintf(out, sizeof out, "(%04x,%04x)", e.GetGroup(), e.GetElement());
}

// Whether the element's items are rows: encapsulated pixel data keeps its
// fragments in one list in which each fragment replaces the one before, so
// its rows would show the last fragment alone.
bool ItemsShown(const CElement& e)
{
    return e.GetSequenceCount() > 0 && !((e.GetVR() == VRCode::OB || e.GetVR() == VRCode::OW) && e.GetLength() < 0);
}

// The element nodes of the list at `head`, in order.
template <typename Visit>
void ForEachElement(const CElement& head, Visit visit)
{
    for (const CElement* p = head.GetNext(); p && p->GetKind() != NodeKind::EndNode; p = p->GetNext()) {
        if (p->GetKind() == NodeKind::ElementNode) visit(p);
    }
}

bool HasElements(const CElement& head)
{
    for (const CElement* p = head.GetNext(); p && p->GetKind() != NodeKind::EndNode; p = p->GetNext()) {
        if (p->GetKind() == NodeKind::ElementNode) return true;
    }
    return false;
}

const std::vector<const CTagRows::Row*> kNoRows;

}  // namespace

CTagRows::CTagRows() = default;
CTagRows::~CTagRows() = default;

void CTagRows::Reset(const CElement* root)
{
    root_ = root;
    rows_.clear();
    top_ = nullptr;
    found_.clear();
    if (root_ && !needle_.empty()) Mark(*root_, vesk::CCharacterSet());
}

void CTagRows::Search(const std::string& text)
{
    needle_.resize(text.size());
    std::transform(text.begin(), text.end(), needle_.begin(), Lower);
    Reset(root_);
}

const CTagRows::Row* CTagRows::Top()
{
    if (!top_ && root_) top_ = NewRow(root_, nullptr, 0, vesk::CharacterSetOf(*root_, vesk::CCharacterSet()));
    return top_;
}

CTagRows::Row* CTagRows::NewRow(const CElement* node, const Row* parent, int item, const vesk::CCharacterSet& set)
{
    bool whole = needle_.empty();
    if (parent) {
        const auto found = found_.find(node);
        whole = parent->whole || (found != found_.end() && (found->second & kHolds));
    }
    return &rows_.emplace_back(node, parent, item, whole, set);
}

bool CTagRows::Kept(const Row& parent, const CElement* node) const
{
    return parent.whole || found_.count(node);
}

const std::vector<const CTagRows::Row*>& CTagRows::Children(const Row* parent)
{
    if (!parent) parent = Top();
    if (!parent) return kNoRows;
    // The rows are this object's own; only their children are made here.
    Row& row = const_cast<Row&>(*parent);
    if (row.made) return row.children;
    row.made = true;
    const CElement& node = *row.node;
    if (node.GetKind() == NodeKind::HeadNode) {
        ForEachElement(node, [this, &row](const CElement* e) {
            if (Kept(row, e)) row.children.push_back(NewRow(e, &row, 0, row.set));
        });
    } else if (ItemsShown(node)) {
        for (int i = 0; i < node.GetSequenceCount(); ++i) {
            const CElement* head = node.zGetSequence(i);
            if (Kept(row, head))
                row.children.push_back(NewRow(head, &row, i + 1, vesk::CharacterSetOf(*head, row.set)));
        }
    }
    return row.children;
}

bool CTagRows::HasChildren(const Row* row) const
{
    if (!row->whole) {
        // Kept only for what is below it.
        const auto found = found_.find(row->node);
        return found != found_.end() && (found->second & kAbove);
    }
    const CElement& node = *row->node;
    return node.GetKind() == NodeKind::HeadNode ? HasElements(node) : ItemsShown(node);
}

const CTagRows::Row* CTagRows::Parent(const Row* row) const
{
    return row->parent == top_ ? nullptr : row->parent;
}

std::string CTagRows::Text(const Row* row, int column) const
{
    if (row->item) {
        if (column == kTag) return kItemTag;
        if (column == kName) return "Item #" + std::to_string(row->item);
        return {};
    }
    const CElement& e = *row->node;
    switch (column) {
    case kTag: {
        char tag[12];
        TagText(e, tag);
        return tag;
    }
    case kName: return vesk::TagName(e.GetGroup(), e.GetElement());
    // Items and delimiters carry no VR.
    case kVR: return vesk::IsItemOrDelimiter(e.GetGroup(), e.GetElement()) ? "" : vesk::VRLetters(e);
    case kLength: return std::to_string(e.GetLength());
    case kValue: return vesk::ValueLine(e, row->set);
    default: return {};
    }
}

std::vector<const CTagRows::Row*> CTagRows::RowsAboveFinds(std::size_t limit)
{
    std::vector<const Row*> expand;
    if (needle_.empty()) return expand;
    const std::vector<const Row*>& top = Children(nullptr);
    std::size_t shown = top.size();
    // From the top down, each row before the rows below it.
    std::vector<const Row*> pending(top.rbegin(), top.rend());
    while (!pending.empty() && shown < limit) {
        const Row* row = pending.back();
        pending.pop_back();
        const auto found = found_.find(row->node);
        if (found == found_.end() || !(found->second & kAbove)) continue;
        const std::vector<const Row*>& below = Children(row);
        expand.push_back(row);
        shown += below.size();
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return expand;
}

bool CTagRows::Holds(std::string_view text) const
{
    return std::search(text.begin(), text.end(), needle_.begin(), needle_.end(),
                       [](char a, char b) { return Lower(a) == b; }) != text.end();
}

bool CTagRows::Holds(const CElement& e, const vesk::CCharacterSet& set)
{
    char tag[12];
    TagText(e, tag);
    // The tag as "(0010,0010)", and as its eight digits alone.
    const char digits[] = {tag[1], tag[2], tag[3], tag[4], tag[6], tag[7], tag[8], tag[9]};
    if (Holds(tag) || Holds(std::string_view(digits, sizeof digits)) ||
        Holds(vesk::TagName(e.GetGroup(), e.GetElement())))
        return true;
    line_.clear();
    vesk::AppendValueLine(line_, e, set);
    return Holds(line_);
}

bool CTagRows::Mark(const CElement& head, const vesk::CCharacterSet& inherited)
{
    const vesk::CCharacterSet set = vesk::CharacterSetOf(head, inherited);
    bool any = false;
    ForEachElement(head, [&](const CElement* e) {
        const bool below = ItemsShown(*e) && MarkItems(*e, set);
        const std::uint8_t found = (Holds(*e, set) ? kHolds : 0) | (below ? kAbove : 0);
        if (found) {
            found_[e] = found;
            any = true;
        }
    });
    return any;
}

bool CTagRows::MarkItems(const CElement& sequence, const vesk::CCharacterSet& set)
{
    bool any = false;
    for (int i = 0; i < sequence.GetSequenceCount(); ++i) {
        const CElement* head = sequence.zGetSequence(i);
        const bool below = Mark(*head, set);
        const bool holds = Holds(kItemTag) || Holds("Item #" + std::to_string(i + 1));
        const std::uint8_t found = (holds ? kHolds : 0) | (below ? kAbove : 0);
        if (found) {
            found_[head] = found;
            any = true;
        }
    }
    return any;
}
