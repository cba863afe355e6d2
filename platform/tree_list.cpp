#include "platform/tree_list.h"

#include <wx/dataview.h>

#include <gtk/gtk.h>

#include "platform/clipboard.h"
#include "platform/command_ids.h"
#include "platform/detail/paint_observer.h"
#include "platform/detail/text.h"
#include "platform/detail/window_class.h"

// The rows as the toolkit asks for them, from the control's handlers; none
// once the control object has gone, since the toolkit may hold the model
// longer.
class CTreeList::Model : public wxDataViewModel {
public:
    explicit Model(CTreeList* owner) : owner_(owner) {}
    void Forget() { owner_ = nullptr; }

    unsigned int GetColumnCount() const override { return owner_ ? static_cast<unsigned int>(owner_->columns_) : 0; }
    wxString GetColumnType(unsigned int) const override { return "string"; }
    void GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const override
    {
        variant =
            owner_ ? wxString::FromUTF8(owner_->OnGetItemText(item.GetID(), static_cast<int>(column))) : wxString();
    }
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }
    wxDataViewItem GetParent(const wxDataViewItem& item) const override
    {
        if (!owner_ || !item.IsOk()) return wxDataViewItem();
        return wxDataViewItem(const_cast<void*>(owner_->OnGetParent(item.GetID())));
    }
    bool IsContainer(const wxDataViewItem& item) const override
    {
        return !item.IsOk() || (owner_ && owner_->OnHasChildren(item.GetID()));
    }
    // A row with children shows its texts in every column, not in the first
    // alone.
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }
    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override
    {
        if (!owner_) return 0;
        rows_.clear();
        owner_->OnGetChildren(item.GetID(), rows_);
        children.reserve(children.size() + rows_.size());
        for (HTREEITEM row : rows_) children.push_back(wxDataViewItem(const_cast<void*>(row)));
        return static_cast<unsigned int>(rows_.size());
    }

private:
    CTreeList* owner_;
    mutable std::vector<HTREEITEM> rows_;
};

namespace {

wxDataViewCtrl* Control(wxWindow* w)
{
    return static_cast<wxDataViewCtrl*>(w);
}

}  // namespace

CTreeList::~CTreeList()
{
    if (!model_) return;
    model_->Forget();
    model_->DecRef();
}

bool CTreeList::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!parent || !parent->GetHandle() || model_) return false;
    auto* control = new wxDataViewCtrl(parent->GetHandle(), ToolkitCommandId(id), wxPoint(rect.left, rect.top),
                                       wxSize(rect.right - rect.left, rect.bottom - rect.top),
                                       wxDV_SINGLE | ToolkitBorder(style, 0));
    // One reference is the control's, one this object's, so that either may
    // go first.
    model_ = new Model(this);
    control->AssociateModel(model_);
    GtkWidget* tree = control->GtkGetTreeView();
    // Letters typed into the tree would open the toolkit's own search.
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
    g_signal_connect_after(tree, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer window) -> gboolean {
                               if (CWnd* wnd = CWnd::FromHandle(static_cast<wxWindow*>(window))) ReportPaint(wnd);
                               return FALSE;
                           }),
                           static_cast<wxWindow*>(control));
    control->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
            CopySelectedRow();
        } else {
            event.Skip();
        }
    });
    Attach(control);
    control->Show((style & WS_VISIBLE) != 0);
    return true;
}

void CTreeList::InsertColumn(const char* heading, int width)
{
    if (!m_hWnd) return;
    Control(m_hWnd)->AppendTextColumn(FromCp932(heading), static_cast<unsigned int>(columns_++), wxDATAVIEW_CELL_INERT,
                                      width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
}

void CTreeList::Reload(const std::function<void()>& replace)
{
    // The toolkit lets go of every row before the reset, and asks for the
    // top level anew after it.
    if (model_) model_->BeforeReset();
    if (replace) replace();
    if (model_) model_->AfterReset();
}

void CTreeList::Expand(HTREEITEM row)
{
    if (m_hWnd) Control(m_hWnd)->Expand(wxDataViewItem(const_cast<void*>(row)));
}

HTREEITEM CTreeList::GetSelectedItem() const
{
    return m_hWnd ? Control(m_hWnd)->GetSelection().GetID() : TVI_ROOT;
}

void CTreeList::CopySelectedRow()
{
    const HTREEITEM row = GetSelectedItem();
    if (!row) return;
    std::string line;
    for (int column = 0; column < columns_; ++column) {
        if (column) line += '\t';
        line += OnGetItemText(row, column);
    }
    CopyTextToClipboard(line);
}
