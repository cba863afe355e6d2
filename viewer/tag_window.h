// The tag window (View > タグ一覧): the elements of the file shown, as a tree
// of elements and the items of their sequences, under a search field that
// narrows it as one types. Modeless and owned by the main frame; its close
// box hides it.
#pragma once

#include "platform/edit.h"
#include "platform/owned_wnd.h"
#include "viewer/tag_rows.h"
#include "viewer/tag_tree.h"

class CTagWindow : public COwnedWnd {
public:
    CTagWindow() : tree(rows) {}

    // Shows the window in front of the program's others; made the first
    // time, owned by `owner`.
    bool Open(CWnd* owner);
    // The data set to show from now on (none: nothing), collapsed, under the
    // search typed; said before the data set shown goes.
    void ShowTree(const CElement* data_set);

protected:
    bool OnCommand(UINT id, CCmdUI* ui) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void OnSearchChanged();
    // The rows of the data set afresh; while the window is hidden, once it
    // shows.
    void Rebuild();

    CTagRows rows;
    CTagTree tree;
    CEdit search;
    const CElement* root = nullptr;
    // The data set changed while the window was hidden.
    bool stale = false;
};
