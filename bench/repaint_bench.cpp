// The time from a window change to the end of the repaint it causes, for a
// 4096 x 4096 16-bit image in a 1024 x 768 view: SetWindow, then the frame's
// InvalidateView, until the view's paint has finished. Needs a display.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/resources.h"
#include "platform/win_app.h"
#include "tools/dicom_writer.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/resources.h"

namespace {

constexpr int kSize = 4096;
constexpr int kRuns = 20;
bool painted = false;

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
        .AddU16(0x0028, 0x0002, 1)
        .AddU16(0x0028, 0x0010, kSize)
        .AddU16(0x0028, 0x0011, kSize)
        .AddU16(0x0028, 0x0100, 16)
        .AddU16(0x0028, 0x0101, 12)
        .AddU16(0x0028, 0x0103, 0)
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
        SetPaintObserver([](CWnd*) { painted = true; });
        AfxCallAfter([this, frame] { Measure(frame); });
        return true;
    }

private:
    void Measure(CMainFrame* frame)
    {
        CDIBitsConverter* image = GetLoadedImage();
        std::vector<double> ms;
        for (int i = 0; i < kRuns + 2; ++i) {
            painted = false;
            const auto start = std::chrono::steady_clock::now();
            image->SetWindow(2048, 1000 + 50 * i, i % 2 == 1);
            frame->InvalidateView();
            while (!painted) wxTheApp->Yield(true);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            if (i >= 2) ms.push_back(took.count());  // the first paints also size the window
        }
        std::sort(ms.begin(), ms.end());
        std::printf("window change to end of repaint, 4096x4096 16-bit in a 1024x768 view, %d runs:\n", kRuns);
        std::printf("  median %.1f ms, min %.1f ms, max %.1f ms\n", ms[ms.size() / 2], ms.front(), ms.back());
        frame->GetHandle()->Close();
    }

    std::string path_;
};

CRepaintBenchApp the_app;

}  // namespace
