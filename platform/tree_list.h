// A tree of rows in columns under column headings. The program keeps the
// rows itself and the control asks for them as it shows them: the children
// of a row when the row is first expanded (of the top level when the tree is
// filled), the texts of a row when it is drawn. So a tree of any size fills
// in the time its top level takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wnd.h"

// The program's own name for one of its rows; the top of the tree, above
// the first level, is TVI_ROOT.
using HTREEITEM = const void*;
inline constexpr HTREEITEM TVI_ROOT = nullptr;

class CTreeList : public CWnd {
public:
    // Its own Create stands beside the window's general one.
    using CWnd::Create;
    ~CTreeList() override;

    // A child window of `parent`, empty until Reload.
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Appends a column with a Shift-JIS heading, `width` pixels wide; the
    // first one holds the tree's expanders.
    void InsertColumn(const char* heading, int width);
    // Forgets the rows it was given and asks for the top level again: every
    // row collapsed, none selected, scrolled to the top. `replace`, if any,
    // runs once the control holds none of the old rows, so that it may free
    // them.
    void Reload(const std::function<void()>& replace = {});
    // Shows the children of `row`, whose parents are expanded.
    void Expand(HTREEITEM row);
    // The selected row, or TVI_ROOT when none is.
    HTREEITEM GetSelectedItem() const;

protected:
    // The rows below `parent`, in order; asked once for each row between
    // two Reloads.
    virtual void OnGetChildren(HTREEITEM parent, std::vector<HTREEITEM>& children) = 0;
    // Whether `row` has rows below it, so that it shows an expander.
    virtual bool OnHasChildren(HTREEITEM row) = 0;
    // The row `row` was given as a child of.
    virtual HTREEITEM OnGetParent(HTREEITEM row) = 0;
    // The text of a cell, as UTF-8.
    virtual std::string OnGetItemText(HTREEITEM row, int column) = 0;

private:
    class Model;
    // Ctrl+C: the selected row's texts, separated by tabs, as one line.
    void CopySelectedRow();

    Model* model_ = nullptr;
    int columns_ = 0;
};
