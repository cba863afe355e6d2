// The tag window's tree: the rows of a CTagRows in its five columns.
#pragma once

#include <functional>

#include "platform/tree_list.h"
#include "viewer/tag_rows.h"

class CTagTree : public CTreeList {
public:
    explicit CTagTree(CTagRows& rows) : rows_(rows) {}

    // The columns, with their headings.
    void InsertColumns();
    // Shows the rows afresh once `change` has made them again (a new data
    // set, a new search), those above the search's finds expanded.
    void ShowRows(const std::function<void()>& change);

protected:
    void OnGetChildren(HTREEITEM parent, std::vector<HTREEITEM>& children) override;
    bool OnHasChildren(HTREEITEM row) override;
    HTREEITEM OnGetParent(HTREEITEM row) override;
    std::string OnGetItemText(HTREEITEM row, int column) override;

private:
    CTagRows& rows_;
};
