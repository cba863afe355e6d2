// The time from a window change to the end of the repaint it causes, for a
// 4096 x 4096 16-bit image in a 1024 x 768 view: SetWindow, then the frame's
// InvalidateView, until the view's paint has finished. Then, fitted, at 1:1
// and at 4x, the time from a wheel notch, a zoom command and a step of the
// right button's drag to the end of the repaint, as the toolkit delivers
// them to the view, and from a window preset; each without and with the
// information drawn over the picture (View > Information), whose texts the
// file fills in all four corners. Then the resident memory at start-up and
// at its peak, which comes once the whole image has been scrolled through at
// 1:1. Needs a display.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/win_app.h"
#include "tools/dicom_writer.h"
#include "viewer/image_loading.h"
#include "viewer/image_view.h"
#include "viewer/main_frame.h"
#include "viewer/resource_ids.h"
#include "viewer/resources.h"

namespace {

constexpr int kSize = 4096;
constexpr int kRuns = 20;
bool painted = false;

double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    }
    return 0;
}

// Medians in ms without and with the information over the picture.
struct Medians {
    double without, with;
};

void WaitForPaint(const std::function<void()>& cause)
{
    painted = false;
    cause();
    while (!painted) wxTheApp->Yield(true);
}

// Runs `act` until it has caused a paint, kRuns times each without and with
// the information over the picture, in turn so that both meet the same load,
// after two of each to warm up; before each, `prepare`, then the information
// turned off or on (untimed, waited for). Both are given the run's number.
Medians Median(CMainFrame* frame, const std::function<void(int)>& prepare, const std::function<void(int)>& act)
{
    std::vector<double> ms[2];
    bool shown = false;
    const auto toggle = [frame, &shown] {
        WaitForPaint([frame] { frame->OnCmdMsg(ID_VIEW_INFO, nullptr); });
        shown = !shown;
    };
    for (int i = 0; i < 2 * (kRuns + 2); ++i) {
        const bool with = i % 2 == 1;
        if (prepare) WaitForPaint([&] { prepare(i); });
        if (shown != with) toggle();
        const auto start = std::chrono::steady_clock::now();
        WaitForPaint([&] { act(i); });
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (i >= 4) ms[with].push_back(took.count());
    }
    if (shown) toggle();
    for (auto& runs : ms) std::sort(runs.begin(), runs.end());
    return {ms[0][ms[0].size() / 2], ms[1][ms[1].size() / 2]};
}

void Send(wxWindow* view, wxEventType type, int x, int y, bool right, int rotation = 0)
{
    wxMouseEvent event(type);
    event.SetEventObject(view);
    event.m_x = x;
    event.m_y = y;
    event.m_rightDown = right;
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    view->GetEventHandler()->ProcessEvent(event);
}

std::string WriteImage()
{
    vesk::DicomWriter::Bytes pixels(static_cast<std::size_t>(kSize) * kSize * 2);
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
        const auto v = static_cast<std::uint16_t>((i / 2 * 7) % 4096);
        pixels[i] = static_cast<std::uint8_t>(v);
        pixels[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0008, 0x0005, "CS", "\\ISO 2022 IR 87 ")
        .Add(0x0008, 0x0020, "DA", "20240131")
        .Add(0x0008, 0x0030, "TM", "123456")
        .Add(0x0008, 0x0060, "CS", "CT")
        .Add(0x0008, 0x0080, "LO", "Vesk Hospital ")
        .Add(0x0008, 0x1030, "LO", "\x1b$B6;It\x1b(B CT ")  // 胸部 CT
        .Add(0x0008, 0x103E, "LO", "AXIAL")
        .Add(0x0010, 0x0010, "PN", "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B")  // =山田^太郎
        .Add(0x0010, 0x0020, "LO", "P-0042")
        .Add(0x0010, 0x0030, "DA", "19700131")
        .Add(0x0010, 0x0040, "CS", "M ")
        .Add(0x0018, 0x0050, "DS", "5 ")
        .Add(0x0020, 0x0011, "IS", "3 ")
        .Add(0x0020, 0x0013, "IS", "12")
        .Add(0x0020, 0x1041, "DS", "-12.5 ")
        .AddU16(0x0028, 0x0002, 1)
        .AddU16(0x0028, 0x0010, kSize)
        .AddU16(0x0028, 0x0011, kSize)
        .AddU16(0x0028, 0x0100, 16)
        .AddU16(0x0028, 0x0101, 12)
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x0028, 0x1050, "DS", "40\\-600")
        .Add(0x0028, 0x1051, "DS", "400\\1500")
        .Add(0x0028, 0x1052, "DS", "-1024 ")
        .Add(0x0028, 0x1053, "DS", "1 ")
        .Add(0x7FE0, 0x0010, "OW", pixels);
    const auto path = std::filesystem::temp_directory_path() / "vesk-repaint-bench.dcm";
    w.WriteFile(path.string());
    return path.string();
}

class CRepaintBenchApp : public CWinApp {
public:
    bool InitInstance() override
    {
        AfxSetResources(&ViewerResources());
        auto* frame = new CMainFrame;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(128)) return false;
        wxWindow* window = frame->GetHandle();
        frame->ShowWindow(SW_SHOW);
        path_ = WriteImage();
        // The writer's buffers are gone by now.
        start_rss_ = StatusMegabytes("VmRSS:");
        frame->OpenFile(path_.c_str());
        std::filesystem::remove(path_);
        // Size the frame so that its view is 1024 x 768.
        wxWindow* view = nullptr;
        for (wxWindow* child : window->GetChildren()) {
            if (!child->IsTopLevel() && child != static_cast<wxFrame*>(window)->GetStatusBar()) view = child;
        }
        if (!view) return false;
        // The view lies inside the edge drawn around it.
        if (view->GetChildren().size() == 1) view = view->GetChildren().front();
        const wxSize extra = window->GetClientSize() - view->GetClientSize();
        window->SetClientSize(wxSize(1024, 768) + extra);
        view_ = view;
        SetPaintObserver([](CWnd*) { painted = true; });
        AfxCallAfter([this, frame] { Measure(frame); });
        return true;
    }

private:
    void Measure(CMainFrame* frame)
    {
        CDIBitsConverter* image = GetLoadedImage();
        // The first paints also size the window.
        const Medians change = Median(frame, nullptr, [&](int i) {
            image->SetWindow(2048, 1000 + 50 * i, i % 2 == 1);
            frame->InvalidateView();
        });
        std::printf("median of %d runs each without / with the information over the picture, in ms:\n", kRuns);
        std::printf("window change to end of repaint, 4096x4096 16-bit in a 1024x768 view: %.2f / %.2f\n",
                    change.without, change.with);
        MeasureViewSteps(frame);
        MeasurePeakMemory(frame);
        frame->GetHandle()->Close();
    }

    // Each state, reached by `enter` from the 1:1 start, and `zoom` the
    // command that leads to it from `from`.
    void MeasureViewSteps(CMainFrame* frame)
    {
        struct State {
            const char* name;
            std::vector<UINT> enter;
            UINT from;
            UINT zoom;
        };
        const State states[] = {
            {"fit", {ID_VIEW_ZOOM_FIT}, ID_VIEW_ZOOM_ACTUAL, ID_VIEW_ZOOM_FIT},
            {"1:1", {ID_VIEW_ZOOM_ACTUAL}, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_ACTUAL},
            {"4x", {ID_VIEW_ZOOM_ACTUAL, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN}, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_IN},
        };
        const auto command = [frame](UINT id) { frame->OnCmdMsg(id, nullptr); };
        std::printf("view steps to end of repaint (fitted, nothing scrolls):\n");
        std::printf("  %-5s %13s %13s %13s %13s\n", "zoom", "scroll", "zoom", "right drag", "preset");
        const auto cell = [](const Medians& m) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f / %.2f", m.without, m.with);
            return std::string(text);
        };
        for (const State& state : states) {
            const auto enter = [&] {
                for (UINT id : state.enter) command(id);
            };
            const auto settle = [&] {
                painted = false;
                enter();
                while (!painted) wxTheApp->Yield(true);
            };
            settle();
            std::string scroll = "-";
            if (state.zoom != ID_VIEW_ZOOM_FIT) {
                // Down and up in turn, so that the picture never reaches its end.
                scroll = cell(Median(frame, nullptr, [this](int i) {
                    Send(view_, wxEVT_MOUSEWHEEL, 500, 400, false, i % 2 ? 120 : -120);
                }));
            }
            const Medians zoom = Median(
                frame, [&](int) { command(state.from); }, [&](int) { command(state.zoom); });
            settle();
            Send(view_, wxEVT_RIGHT_DOWN, 500, 400, true);
            const Medians drag =
                Median(frame, nullptr, [this](int i) { Send(view_, wxEVT_MOTION, 500 + (i % 2), 400, true); });
            Send(view_, wxEVT_RIGHT_UP, 501, 400, false);
            // The file's two windows in turn, as F2 and F3 choose them.
            const Medians preset =
                Median(frame, nullptr, [&](int i) { command(ID_WINDOW_CHOICE_FIRST + static_cast<UINT>(i % 2)); });
            std::printf("  %-5s %13s %13s %13s %13s\n", state.name, scroll.c_str(), cell(zoom).c_str(),
                        cell(drag).c_str(), cell(preset).c_str());
        }
    }

    void MeasurePeakMemory(CMainFrame* frame)
    {
        const auto command = [frame](UINT id) { frame->OnCmdMsg(id, nullptr); };
        // The most the view holds: every row of the 1:1 bitmap converted, by
        // scrolling the picture to its end a notch at a time.
        command(ID_VIEW_ZOOM_ACTUAL);
        for (int moved = 0; moved + 768 < kSize; moved += CImageView::kWheelStep) {
            painted = false;
            Send(view_, wxEVT_MOUSEWHEEL, 500, 400, false, -120);
            while (!painted) wxTheApp->Yield(true);
        }
        const double frame_mb = 4096.0 * 4096 * 2 / 1048576, bitmap_mb = 4096.0 * 4096 * 3 / 1048576;
        std::printf(
            "resident: start-up %.1f MB, peak %.1f MB; bound start-up + frame %.0f + bitmap %.0f + 16 = %.1f MB\n",
            start_rss_, StatusMegabytes("VmHWM:"), frame_mb, bitmap_mb, start_rss_ + frame_mb + bitmap_mb + 16);
    }

    std::string path_;
    wxWindow* view_ = nullptr;
    double start_rss_ = 0;
};

CRepaintBenchApp the_app;

}  // namespace
