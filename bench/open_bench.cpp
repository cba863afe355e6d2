// The time from File Open of one file to the end of the first paint of its
// image (and of the open itself: loading and panel set-up), and the peak
// resident size of the viewer process that does it:
//   open_bench FILE [PAGES]
// The frame is shown and painted once before the open, so the start-up's own
// paint is not counted; its resident size then is printed as the start-up
// size. With PAGES, Page Down is then pressed that many times (Home when the
// last frame is reached), each time to the end of the paint of the frame it
// shows, and the median is printed too. Needs a display.
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_ids.h"
#include "platform/resources.h"
#include "platform/win_app.h"
#include "platform/wnd.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/resources.h"

namespace {

bool painted = false;

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

double PeakMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void WaitForPaint()
{
    while (!painted) wxTheApp->Yield(true);
    painted = false;
}

class COpenBenchApp : public CWinApp {
public:
    bool InitInstance() override
    {
        if (wxTheApp->argc != 2 && wxTheApp->argc != 3) {
            std::fprintf(stderr, "usage: open_bench FILE [PAGES]\n");
            return false;
        }
        path_ = wxTheApp->argv[1].ToStdString();
        if (wxTheApp->argc == 3) pages_ = std::atoi(wxTheApp->argv[2].ToStdString().c_str());
        AfxSetResources(&ViewerResources());
        auto* frame = new CMainFrame;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(128)) return false;
        SetPaintObserver([](CWnd*) { painted = true; });
        frame->ShowWindow(SW_SHOW);
        AfxCallAfter([this, frame] { Measure(frame); });
        return true;
    }

private:
    void Measure(CMainFrame* frame)
    {
        WaitForPaint();
        const double start_rss = ResidentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        frame->OpenFile(path_.c_str());
        const std::chrono::duration<double, std::milli> opened = std::chrono::steady_clock::now() - start;
        WaitForPaint();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        // OpenFile loads the image and sets up the panel; the rest is the
        // wait for the display's next paint.
        std::printf("%.1f ms open to first paint (%.1f ms in OpenFile), start-up RSS %.1f MB, peak RSS %.1f MB\n",
                    took.count(), opened.count(), start_rss, PeakMegabytes());
        if (pages_ > 0) Page(frame);
        frame->GetHandle()->Close();
    }

    // Page Down as the view gets it from the keyboard.
    void Page(CMainFrame* frame)
    {
        CWnd* view = CWnd::FromHandle(frame->GetHandle()->FindWindow(ToolkitCommandId(AFX_IDW_PANE_FIRST)));
        if (!view || GetFrameCount() < 2) {
            std::printf("no frames to page through\n");
            return;
        }
        std::vector<double> times;
        for (int i = 0; i < pages_; ++i) {
            const auto start = std::chrono::steady_clock::now();
            view->KeyDown(GetShownFrame() + 1 == GetFrameCount() ? VK_HOME : VK_NEXT);
            WaitForPaint();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%.1f ms page to paint (median of %d), peak RSS %.1f MB\n", times[times.size() / 2], pages_,
                    PeakMegabytes());
    }

    std::string path_;
    int pages_ = 0;
};

COpenBenchApp the_app;

}  // namespace
