#include "viewer/tag_tree.h"

#include "viewer/messages.h"

namespace {

const CTagRows::Row* RowOf(HTREEITEM item)
{
    return static_cast<const CTagRows::Row*>(item);
}

// The most rows a search opens at once: opening them all could take the
// toolkit seconds, and a person reads the first screens only.
constexpr std::size_t kRowsShownOpen = 1000;

}  // namespace

void CTagTree::InsertColumns()
{
    // In the order of CTagRows::Column. The tag's column holds the
    // indentation of the rows below others too.
    InsertColumn(vesk::text::kTagColumn, 200);
    InsertColumn(vesk::text::kNameColumn, 230);
    InsertColumn("VR", 40);
    InsertColumn(vesk::text::kLengthColumn, 70);
    InsertColumn(vesk::text::kValueColumn, 420);
}

void CTagTree::ShowRows(const std::function<void()>& change)
{
    Reload(change);
    for (const CTagRows::Row* row : rows_.RowsAboveFinds(kRowsShownOpen)) Expand(row);
}

void CTagTree::OnGetChildren(HTREEITEM parent, std::vector<HTREEITEM>& children)
{
    const std::vector<const CTagRows::Row*>& rows = rows_.Children(RowOf(parent));
    children.assign(rows.begin(), rows.end());
}

bool CTagTree::OnHasChildren(HTREEITEM row)
{
    return rows_.HasChildren(RowOf(row));
}

HTREEITEM CTagTree::OnGetParent(HTREEITEM row)
{
    return rows_.Parent(RowOf(row));
}

std::string CTagTree::OnGetItemText(HTREEITEM row, int column)
{
    return rows_.Text(RowOf(row), column);
}
