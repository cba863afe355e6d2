// The time from File Open of one file to the end of the first paint of its
// image (and of the open itself: loading and panel set-up), and the peak
// resident size of the viewer process that does it:
//   open_bench FILE
// The frame is shown and painted once before the open, so the start-up's own
// paint is not counted; its resident size then is printed as the start-up
// size. Needs a display.
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/resources.h"
#include "platform/win_app.h"
#include "platform/wnd.h"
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
        if (wxTheApp->argc != 2) {
            std::fprintf(stderr, "usage: open_bench FILE\n");
            return false;
        }
        path_ = wxTheApp->argv[1].ToStdString();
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
        frame->GetHandle()->Close();
    }

    std::string path_;
};

COpenBenchApp the_app;

}  // namespace
