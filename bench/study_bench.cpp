// A study opened as the viewer opens a folder: the time from the open to
// the end of the first paint of an image while the scan goes on, then, once
// the scan has ended, Page Down through the series at 20 pages a second (a
// hand on the key) and back to back, each page to the end of the paint of
// the image it shows (Home at the last), with the peak resident size:
//   study_bench FOLDER [PAGES]
// Needs a display.
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/command_ids.h"
#include "platform/resources.h"
#include "platform/win_app.h"
#include "platform/wnd.h"
#include "vesk/study/study_scan.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/resources.h"

namespace {

using Clock = std::chrono::steady_clock;

CWnd* view = nullptr;
bool image_painted = false;

double PeakMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Handles events until `done` holds, resting a millisecond between rounds
// so that the scan and the reading ahead have the processor.
template <class Done>
void RunUntil(Done done)
{
    while (!done()) {
        wxTheApp->Yield(true);
        if (!done()) wxMilliSleep(1);
    }
}

class CStudyBenchApp : public CWinApp {
public:
    bool InitInstance() override
    {
        if (wxTheApp->argc != 2 && wxTheApp->argc != 3) {
            std::fprintf(stderr, "usage: study_bench FOLDER [PAGES]\n");
            return false;
        }
        folder_ = wxTheApp->argv[1].ToStdString();
        if (wxTheApp->argc == 3) pages_ = std::atoi(wxTheApp->argv[2].ToStdString().c_str());
        // The files' headers in the page cache, as after an earlier look at
        // the folder, and how many images the series must come to.
        for (const vesk::Series& series : vesk::ScanStudy({folder_}).series) pictures_ += series.images.size();
        AfxSetResources(&ViewerResources());
        auto* frame = new CMainFrame;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(128)) return false;
        view = CWnd::FromHandle(frame->GetHandle()->FindWindow(ToolkitCommandId(AFX_IDW_PANE_FIRST)));
        SetPaintObserver([](CWnd* window) {
            if (window == view && GetLoadedImage()) image_painted = true;
        });
        frame->ShowWindow(SW_SHOW);
        AfxCallAfter([this, frame] { Measure(frame); });
        return true;
    }

private:
    void Measure(CMainFrame* frame)
    {
        // The start-up's own paints first.
        RunUntil([frame] { return frame->GetHandle()->IsShownOnScreen(); });
        wxTheApp->Yield(true);
        const auto start = Clock::now();
        frame->OpenPaths({folder_});
        RunUntil([] { return image_painted; });
        const double first = Ms(Clock::now() - start);
        const vesk::COpenStudy& study = frame->GetStudy();
        RunUntil([&study, this] {
            return study.GetShown() && study.GetSeries()[study.GetShownSeries()].images.size() == pictures_;
        });
        const double scanned = Ms(Clock::now() - start);
        std::printf(
            "%zu images: %.1f ms open to first image painted, %.1f ms to the end of the scan, peak RSS %.1f MB\n",
            pictures_, first, scanned, PeakMegabytes());
        if (pages_ > 0) {
            Page(study, std::chrono::milliseconds(50), "at 20 a second");
            Page(study, std::chrono::milliseconds(0), "back to back");
        }
        frame->GetHandle()->Close();
    }

    // Page Down as the view gets it from the keyboard, a page every `every`.
    void Page(const vesk::COpenStudy& study, Clock::duration every, const char* how)
    {
        std::vector<double> times;
        for (int i = 0; i < pages_; ++i) {
            const auto start = Clock::now();
            const bool last = study.GetShownImage() + 1 == study.GetSeries()[study.GetShownSeries()].images.size();
            image_painted = false;
            view->KeyDown(last ? VK_HOME : VK_NEXT);
            RunUntil([] { return image_painted; });
            times.push_back(Ms(Clock::now() - start));
            RunUntil([&] { return Clock::now() - start >= every; });
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "Page Down to paint %s: median %.2f ms, 90th percentile %.2f ms, most %.2f ms (%d pages), peak "
            "RSS %.1f MB\n",
            how, times[times.size() / 2], times[times.size() * 9 / 10], times.back(), pages_, PeakMegabytes());
    }

    std::string folder_;
    int pages_ = 0;
    std::size_t pictures_ = 0;
};

CStudyBenchApp the_app;

}  // namespace
