// What the viewer has open: series of images, each a frame of a file, and
// the image shown. One file opened alone is one series, of its frames; a
// scan gives the series of a study. The view, the panel, the title and the
// status bar read it; it knows nothing of windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vesk/study/image_keys.h"
#include "vesk/study/series_order.h"

namespace vesk {

struct OpenImage {
    std::string path;
    int frame = 0;
    int file_frames = 1;  // of its file
};

struct OpenSeries {
    std::optional<std::int64_t> number;
    std::string modality;
    std::string description;  // UTF-8
    std::vector<OpenImage> images;
};

// A move from the image shown, within its series; NextAround goes from the
// last image back to the first.
enum class Page { Next, Previous, First, Last, NextAround };

class COpenStudy {
public:
    // Nothing open.
    void Clear();
    // One file alone: its `frames` frames, frame `shown` shown.
    void OpenFile(const std::string& path, int frames, int shown);
    // The series of a study (a scan's, or the part of it read so far), of
    // `images` in the order they were read: the image shown stays shown, at
    // its place in them; with nothing shown, the first image read is; where
    // that is not among them, the first of the first series.
    void SetStudy(const std::vector<ImageKeys>& images, const std::vector<Series>& series);

    bool IsOneFile() const { return one_file_; }
    const std::vector<OpenSeries>& GetSeries() const { return series_; }
    std::size_t GetShownSeries() const { return shown_series_; }
    std::size_t GetShownImage() const { return shown_image_; }
    // None when nothing is open.
    const OpenImage* GetShown() const;

    // False where the image shown stays (at an end, or nothing open).
    bool Move(Page page);
    // The first image of series `index`, where it is another series.
    bool ShowSeries(std::size_t index);
    // The next (`step` 1) or the previous (-1) series, where there is one.
    bool StepSeries(int step);

    // Whether the failure of the image shown is still to be said: true the
    // first time it is asked for each image.
    bool FirstFailure();

private:
    std::vector<OpenSeries> series_;
    std::size_t shown_series_ = 0;
    std::size_t shown_image_ = 0;
    bool one_file_ = false;
    // The images, as path and frame, whose failure has been said.
    std::set<std::pair<std::string, int>> said_;
};

// Where one is, for the title, in Shift-JIS: of one file alone, "ﾌﾚｰﾑ 3/10"
// for a multi-frame file and nothing else; of a study of more than one
// image, "シリーズ 2/5  画像 12/240", then "  ﾌﾚｰﾑ 3/10" for a multi-frame
// file.
std::string PlaceText(const COpenStudy& study);

// A series' item in View > Series, in UTF-8 with "&" doubled: "3: CT 胸部
// 1.25mm (240)", the number, modality and description where the series has
// them, then its images.
std::string SeriesMenuText(const OpenSeries& series);

// The status bar's account of a scan, in Shift-JIS: "読み込み中 340/1200"
// while it reads its files ("読み込み中" before it knows how many), "240
// 画像、3 ファイルは画像ではありません" (or "240 画像") once it has ended,
// counting the files that are images.
std::string ScanProgressText(std::size_t done, std::size_t total);
std::string ScanSummaryText(std::size_t images, std::size_t skipped);

}  // namespace vesk
