// The tag window (View > タグ一覧) on a structured report of about 205,000
// elements and on a multi-frame file of about 100:
//   tags_bench SR_FILE
// For the report: the time from the command to the end of the tree's first
// paint, the window made; then, closed and shown again, a search typed that
// finds a few hundred rows, one that finds none, and the search emptied.
// For the multi-frame file, with the tag window shown: Page Down to the end
// of the paint of the next frame, and the whole tree made again. Each as
// the work the command does and as the time to the end of the paint it
// causes, medians. Needs a display.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/tree_list.h"
#include "platform/win_app.h"
#include "tools/dicom_writer.h"
#include "viewer/image_loading.h"
#include "viewer/image_view.h"
#include "viewer/main_frame.h"
#include "viewer/resource_ids.h"
#include "viewer/resources.h"

namespace {

constexpr int kRuns = 21;
bool tree_painted = false;
bool view_painted = false;

void WaitFor(const bool& painted)
{
    while (!painted) wxTheApp->Yield(true);
}

struct Times {
    double work;   // in `act` itself
    double paint;  // to the end of the paint it causes
};

// The milliseconds from `act` to its return and to the paint it causes,
// medians of kRuns after one to warm up; `prepare` before each, untimed, and
// with `prepared` its paint waited for. The toolkit paints at its frame
// clock's next tick, so a paint comes up to a frame (16.7 ms) after the
// change that asks for it.
Times Median(const std::function<void()>& prepare, const bool* prepared, const std::function<void()>& act,
             const bool& painted)
{
    std::vector<double> work, paint;
    for (int i = 0; i <= kRuns; ++i) {
        if (prepare) {
            tree_painted = view_painted = false;
            prepare();
            if (prepared) WaitFor(*prepared);
        }
        tree_painted = view_painted = false;
        const auto start = std::chrono::steady_clock::now();
        act();
        const auto returned = std::chrono::steady_clock::now();
        WaitFor(painted);
        const auto end = std::chrono::steady_clock::now();
        if (i == 0) continue;
        work.push_back(std::chrono::duration<double, std::milli>(returned - start).count());
        paint.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(work.begin(), work.end());
    std::sort(paint.begin(), paint.end());
    return {work[work.size() / 2], paint[paint.size() / 2]};
}

void Print(const char* what, const Times& times)
{
    std::printf("  %-48s %7.1f ms %7.1f ms\n", what, times.work, times.paint);
}

// About 100 elements: the file meta group, 80 private texts, and eight
// 64 x 64 frames.
std::string WriteFrames()
{
    constexpr int kSide = 64, kFrames = 8;
    vesk::DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0002, "UI", std::string("1.2.840.10008.5.1.4.1.1.7") + '\0')
        .Add(0x0002, 0x0003, "UI", std::string("1.2.826.0.1.3680043.2.1143.3") + '\0')
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0008, 0x0060, "CS", "OT")
        .Add(0x0010, 0x0010, "PN", "BENCH^TAGS")
        .Add(0x0011, 0x0010, "LO", "VESK BENCH");
    for (int i = 0; i < 80; ++i) {
        std::string text = "value " + std::to_string(i);
        if (text.size() % 2) text += ' ';
        w.Add(0x0011, static_cast<std::uint16_t>(0x1000 + i), "LO", text);
    }
    vesk::DicomWriter::Bytes pixels(static_cast<std::size_t>(kSide) * kSide * kFrames);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    w.AddU16(0x0028, 0x0002, 1)
        .Add(0x0028, 0x0004, "CS", "MONOCHROME2 ")
        .Add(0x0028, 0x0008, "IS", std::to_string(kFrames) + ' ')
        .AddU16(0x0028, 0x0010, kSide)
        .AddU16(0x0028, 0x0011, kSide)
        .AddU16(0x0028, 0x0100, 8)
        .AddU16(0x0028, 0x0101, 8)
        .AddU16(0x0028, 0x0102, 7)
        .AddU16(0x0028, 0x0103, 0)
        .Add(0x7FE0, 0x0010, "OB", pixels);
    const auto path = std::filesystem::temp_directory_path() / "vesk-tags-bench.dcm";
    w.WriteFile(path.string());
    return path.string();
}

class CTagsBenchApp : public CWinApp {
public:
    bool InitInstance() override
    {
        if (wxTheApp->argc != 2) {
            std::fprintf(stderr, "usage: tags_bench SR_FILE\n");
            return false;
        }
        report_ = wxTheApp->argv[1].ToStdString();
        AfxSetResources(&ViewerResources());
        // The report has no image: its refusal is not waited for.
        SetMessageBoxHandler([](const char*) {});
        auto* frame = new CMainFrame;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(IDR_MAINFRAME)) return false;
        SetPaintObserver([](CWnd* window) {
            if (dynamic_cast<CTreeList*>(window)) tree_painted = true;
            if (dynamic_cast<CImageView*>(window)) view_painted = true;
        });
        frame->ShowWindow(SW_SHOW);
        AfxCallAfter([this, frame] { Measure(frame); });
        return true;
    }

private:
    // The tag window's toolkit frame, and its search field.
    wxFrame* TagFrame(CMainFrame* frame) const
    {
        for (wxWindow* w : wxTopLevelWindows) {
            if (w->GetParent() == frame->GetHandle() && dynamic_cast<wxFrame*>(w)) return static_cast<wxFrame*>(w);
        }
        return nullptr;
    }
    wxTextCtrl* SearchField(CMainFrame* frame) const
    {
        for (wxWindow* w : TagFrame(frame)->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(w)) return field;
        }
        return nullptr;
    }

    void Measure(CMainFrame* frame)
    {
        const auto tags = [frame] { frame->OnCmdMsg(ID_VIEW_TAGS, nullptr); };
        frame->OpenFile(report_.c_str());
        if (!GetFileTree()) {
            std::printf("%s could not be read\n", report_.c_str());
            frame->GetHandle()->Close();
            return;
        }
        tree_painted = false;
        auto start = std::chrono::steady_clock::now();
        tags();
        WaitFor(tree_painted);
        const std::chrono::duration<double, std::milli> made = std::chrono::steady_clock::now() - start;
        std::printf("structured report, %s:\n", report_.c_str());
        std::printf("  tag window made and shown, to the end of its first paint: %.1f ms\n", made.count());
        std::printf("  %-48s %10s %10s  (medians of %d)\n", "", "work", "to paint", kRuns);
        Print("closed, then shown again",
              Median([this, frame] { TagFrame(frame)->Close(); }, nullptr, tags, tree_painted));
        wxTextCtrl* field = SearchField(frame);
        const auto type = [field](const char* text) { return [field, text] { field->SetValue(text); }; };
        const auto empty = type("");
        Print("search finding a few hundred rows", Median(empty, &tree_painted, type("millimeter"), tree_painted));
        Print("search finding none", Median(empty, &tree_painted, type("no such text"), tree_painted));
        Print("search emptied", Median(type("millimeter"), &tree_painted, empty, tree_painted));

        const std::string frames = WriteFrames();
        view_painted = false;
        frame->OpenFile(frames.c_str());
        std::filesystem::remove(frames);
        WaitFor(view_painted);
        CWnd* view = CWnd::FromHandle(frame->GetHandle()->FindWindow(ToolkitCommandId(AFX_IDW_PANE_FIRST)));
        const auto page = [view] { view->KeyDown(GetShownFrame() + 1 == GetFrameCount() ? VK_HOME : VK_NEXT); };
        std::printf("%d frames and about 100 elements, tag window shown:\n", GetFrameCount());
        Print("Page Down, to the view's paint", Median(nullptr, nullptr, page, view_painted));
        Print("whole tree made again (search emptied)", Median(type("value 1"), &tree_painted, empty, tree_painted));
        frame->GetHandle()->Close();
    }

    std::string report_;
};

CTagsBenchApp the_app;

}  // namespace
