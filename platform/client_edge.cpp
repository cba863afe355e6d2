#include "platform/detail/client_edge.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>

wxRect ClientEdgeInside(const wxRect& rect)
{
    return wxRect(kClientEdge, kClientEdge, std::max(rect.width - 2 * kClientEdge, 0),
                  std::max(rect.height - 2 * kClientEdge, 0));
}

wxWindow* NewClientEdge(wxWindow* parent, const wxRect& rect)
{
    auto* edge = new wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE);
    edge->SetBackgroundStyle(wxBG_STYLE_PAINT);
    edge->Bind(wxEVT_PAINT, [edge](wxPaintEvent&) {
        wxPaintDC dc(edge);
        const wxSize size = edge->GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        // Two lines on each side, as a sunken edge is drawn: shadow and dark
        // shadow above and to the left, highlight and light below and to the
        // right; filled rectangles, so that each line is one crisp pixel.
        auto fill = [&dc](wxSystemColour colour, int x, int y, int width, int height) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(colour)));
            dc.DrawRectangle(x, y, width, height);
        };
        for (int i = 0; i < kClientEdge; ++i) {
            const bool outer = i == 0;
            const int width = size.x - 2 * i;
            const int height = size.y - 2 * i;
            const wxSystemColour top_left = outer ? wxSYS_COLOUR_3DSHADOW : wxSYS_COLOUR_3DDKSHADOW;
            const wxSystemColour bottom_right = outer ? wxSYS_COLOUR_3DHIGHLIGHT : wxSYS_COLOUR_3DLIGHT;
            fill(top_left, i, i, width - 1, 1);
            fill(top_left, i, i, 1, height - 1);
            fill(bottom_right, i, i + height - 1, width, 1);
            fill(bottom_right, i + width - 1, i, 1, height);
        }
    });
    edge->Bind(wxEVT_SIZE, [edge](wxSizeEvent& event) {
        const wxRect inside = ClientEdgeInside(wxRect(event.GetSize()));
        for (wxWindow* child : edge->GetChildren()) child->SetSize(inside);
        edge->Refresh();
    });
    return edge;
}
