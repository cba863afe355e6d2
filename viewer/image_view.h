// The view: paints the loaded image, 1:1 from its top-left corner at first;
// scrolls, zooms, and changes the window by the mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dc.h"
#include "platform/outlined_text.h"
#include "platform/wnd.h"
#include "vesk/image/dib_bits_converter.h"
#include "viewer/viewport.h"

class CImageView : public CWnd {
public:
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    // A newly opened image starts 1:1 at its top-left corner.
    void ShowNewImage();
    // Another image of the series shown (another frame, or of `new_file`):
    // the zoom and the place stay where the size does.
    void ShowPaged(bool new_file);
    // The zoom in percent, for the title, and whether it is 1:1 (also with
    // no image).
    int GetZoomPercent() const;
    bool IsOneToOne() const;

    // Puts the picture as the view shows it (its window, zoom and inversion,
    // the part in view) on the clipboard.
    void CopyPicture();

    // View > Information: the file's and the view's information in the
    // view's corners, over the picture; off at start.
    void ShowInfo(bool shown);
    bool IsInfoShown() const { return info_shown; }

    // Screen pixels the picture moves by for one notch of the wheel.
    static constexpr int kWheelStep = 64;

protected:
    void OnPaint() override;
    // Page Down and Page Up show the next and the previous image of the
    // series (frame of one file), Home and End the first and the last.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    bool OnCommand(UINT id, CCmdUI* ui) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    // The wheel scrolls down and up, with Shift left and right; with Ctrl it
    // zooms about the pointer.
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnMouseHWheel(UINT flags, short delta, CPoint point) override;
    // The left button drags the picture; the right one the window: up and
    // down its centre, left and right its width.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnCaptureChanged(CWnd* window) override;

private:
    enum class Drag { None, Picture, Window };

    void OnZoomFit();
    void OnZoomActual();
    void OnZoomIn();
    void OnZoomOut();
    // After a change of scale or place: scroll bars, picture and title;
    // the picture repainted at once unless the toolkit is to do it.
    void Moved(bool zoomed, bool paint_now = true);
    void UpdateScrollBars();
    // A drag of `kind` from `point`, with the scroll, or the centre and
    // width, at its start; and its end at the release.
    void StartDrag(Drag kind, CPoint point, int x, int y);
    void EndDrag(Drag kind, CPoint point);
    // The drag under way follows the pointer to `point`.
    void DragTo(CPoint point);
    void ScrollBy(int dx, int dy);
    // A turn of the wheel, `across` the picture or down it.
    void WheelScroll(short delta, bool across);
    // The part of the picture in view, from picture point (left, top); false
    // where none is.
    bool VisiblePart(int& left, int& top, int& width, int& height) const;
    // Where the picture is new or the image of another size: 1:1 again.
    void FollowImage();
    // The status bar's first pane: the pixel under `point`, or the idle
    // text.
    void ShowPixel(CPoint point, bool over);
    // The corners the loaded file fills.
    void ShowFileInfo();
    // The corners over the painted picture, the view's own corner first
    // brought up to date where the image (its frame or window) or the zoom
    // has changed since it was last drawn.
    void DrawInfo(CDC& dc, const CDIBitsConverter& image);

    // Where the pointer was last seen over the view, for the readout to
    // follow a picture that moves or changes under a pointer at rest.
    CPoint pointer;
    bool pointer_over = false;

    vesk::Viewport viewport;
    std::int64_t image_revision = -1;
    // What the wheel has turned that has not moved or zoomed yet: parts of
    // a pixel across and down, and of a notch with Ctrl.
    int wheel_rest[2] = {0, 0};
    int wheel_zoom = 0;
    Drag drag = Drag::None;
    CPoint drag_from;
    int drag_x = 0, drag_y = 0;  // scroll, or centre and width, at the start
    // The visible part of a scaled picture, and the bitmap the visible part
    // is composed in, reused by every paint.
    std::vector<std::uint8_t> part;
    CBitmap canvas;

    // The information in the corners: the patient's top left, the study's
    // top right, the series' bottom left, the view's bottom right.
    static constexpr char kInfoFont[] =
        "\x82l\x82r \x82o\x83S\x83V\x83"
        "b\x83N";  // ＭＳ Ｐゴシック
    static constexpr int kInfoPoints = 10;
    bool info_shown = false;
    COutlinedText patient_info{kInfoFont, kInfoPoints, COutlinedText::Align::Left};
    COutlinedText study_info{kInfoFont, kInfoPoints, COutlinedText::Align::Right};
    COutlinedText image_info{kInfoFont, kInfoPoints, COutlinedText::Align::Left};
    COutlinedText view_info{kInfoFont, kInfoPoints, COutlinedText::Align::Right};
    // The image revision and the zoom the view's corner was built for.
    std::int64_t info_revision = -1;
    int info_percent = -1;

    // At 1:1, the image's bitmap with the rows [top, top + height) in its
    // current window; false where no bitmap could be had.
    static bool PrepareBitmap(CDIBitsConverter& image, int top, int height);
    // Converts the rows [first, end) of the image's bitmap that do not
    // hold its current window yet.
    static void ConvertRows(CDIBitsConverter& image, int first, int end);

    // One bitmap of the whole image for every paint at 1:1; it only grows.
    // Its rows are converted as they come into view, again only when the
    // image or its window changed: each row's image revision.
    static std::unique_ptr<std::uint8_t[]> dib_buffer;
    static std::int32_t dib_buffer_size;
    static std::vector<std::int64_t> row_revisions;
};
