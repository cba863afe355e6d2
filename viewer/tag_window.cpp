#include "viewer/tag_window.h"

#include "viewer/messages.h"
#include "viewer/resource_ids.h"

namespace {

// The client area at first, and the margin around the search field.
constexpr int kWidth = 960, kHeight = 520;
constexpr int kMargin = 4;

}  // namespace

bool CTagWindow::Open(CWnd* owner)
{
    if (!HasWindow()) {
        if (!CreateOwned(vesk::text::kTagWindowTitle, kWidth, kHeight, owner)) return false;
        if (!search.Create(WS_CHILD | WS_VISIBLE, CRect(), this, IDC_TAG_SEARCH) ||
            !tree.Create(WS_CHILD | WS_VISIBLE, CRect(), this, IDC_TAG_TREE)) {
            DestroyWindow();
            return false;
        }
        search.SetCueBanner(vesk::text::kTagSearchCue);
        tree.InsertColumns();
        CRect inside;
        GetClientRect(&inside);
        OnSize(0, inside.Width(), inside.Height());
        stale = true;
    }
    if (stale) Rebuild();
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    return true;
}

void CTagWindow::ShowTree(const CElement* data_set)
{
    root = data_set;
    if (HasWindow() && IsWindowVisible()) {
        Rebuild();
        return;
    }
    // Nothing of the data set that goes may stay in the hidden tree.
    if (HasWindow()) tree.ShowRows([this] { rows.Reset(nullptr); });
    stale = true;
}

void CTagWindow::Rebuild()
{
    tree.ShowRows([this] { rows.Reset(root); });
    stale = false;
}

bool CTagWindow::OnCommand(UINT id, CCmdUI* ui)
{
    static const CommandEntry<CTagWindow> commands[] = {{IDC_TAG_SEARCH, &CTagWindow::OnSearchChanged}};
    return DispatchCommand(this, commands, id, ui);
}

void CTagWindow::OnSearchChanged()
{
    const std::string text = search.GetText();
    tree.ShowRows([this, &text] { rows.Search(text); });
}

void CTagWindow::OnSize(UINT, int cx, int cy)
{
    const int field = search.GetIdealHeight();
    search.MoveWindow(CRect(kMargin, kMargin, cx - kMargin, kMargin + field));
    tree.MoveWindow(CRect(0, field + 2 * kMargin, cx, cy));
}
