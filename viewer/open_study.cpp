#include "viewer/open_study.h"

#include <algorithm>

#include "viewer/messages.h"

namespace vesk {
namespace {

std::string Counted(const char* label, std::size_t at, std::size_t of)
{
    return std::string(label) + " " + std::to_string(at + 1) + "/" + std::to_string(of);
}

}  // namespace

void COpenStudy::Clear()
{
    *this = COpenStudy();
}

void COpenStudy::OpenFile(const std::string& path, int frames, int shown)
{
    Clear();
    one_file_ = true;
    OpenSeries series;
    for (int frame = 0; frame < frames; ++frame) series.images.push_back({path, frame, frames});
    series_.push_back(std::move(series));
    shown_image_ = static_cast<std::size_t>(std::clamp(shown, 0, std::max(frames - 1, 0)));
}

void COpenStudy::SetStudy(const std::vector<ImageKeys>& images, const std::vector<Series>& series)
{
    const OpenImage* shown = GetShown();
    std::optional<std::pair<std::string, int>> kept;
    if (shown) {
        kept = std::pair(shown->path, shown->frame);
    } else if (!images.empty()) {
        kept = std::pair(images.front().path, 0);
    }
    one_file_ = false;
    series_.clear();
    shown_series_ = shown_image_ = 0;
    for (const Series& from : series) {
        OpenSeries to{from.number, from.modality, from.description, {}};
        for (const SeriesImage& image : from.images) {
            const ImageKeys& keys = images[image.image];
            const int frame = static_cast<int>(image.frame);
            if (kept && kept->first == keys.path && kept->second == frame) {
                shown_series_ = series_.size();
                shown_image_ = to.images.size();
            }
            to.images.push_back({keys.path, frame, static_cast<int>(keys.frames)});
        }
        series_.push_back(std::move(to));
    }
}

const OpenImage* COpenStudy::GetShown() const
{
    if (shown_series_ >= series_.size() || shown_image_ >= series_[shown_series_].images.size()) return nullptr;
    return &series_[shown_series_].images[shown_image_];
}

bool COpenStudy::Move(Page page)
{
    if (!GetShown()) return false;
    const std::size_t last = series_[shown_series_].images.size() - 1;
    std::size_t next = shown_image_;
    switch (page) {
    case Page::Next: next = std::min(shown_image_ + 1, last); break;
    case Page::Previous: next = shown_image_ > 0 ? shown_image_ - 1 : 0; break;
    case Page::First: next = 0; break;
    case Page::Last: next = last; break;
    case Page::NextAround: next = shown_image_ < last ? shown_image_ + 1 : 0; break;
    }
    if (next == shown_image_) return false;
    shown_image_ = next;
    return true;
}

bool COpenStudy::ShowSeries(std::size_t index)
{
    if (index >= series_.size() || index == shown_series_ || series_[index].images.empty()) return false;
    shown_series_ = index;
    shown_image_ = 0;
    return true;
}

bool COpenStudy::StepSeries(int step)
{
    const std::size_t index = shown_series_ + static_cast<std::size_t>(step);
    return (step > 0 || shown_series_ > 0) && ShowSeries(index);
}

bool COpenStudy::FirstFailure()
{
    const OpenImage* shown = GetShown();
    return shown && said_.insert({shown->path, shown->frame}).second;
}

std::string PlaceText(const COpenStudy& study)
{
    const OpenImage* shown = study.GetShown();
    if (!shown) return {};
    std::string place;
    if (!study.IsOneFile()) {
        std::size_t pictures = 0;
        for (const OpenSeries& series : study.GetSeries()) pictures += series.images.size();
        if (pictures > 1) {
            place = Counted(text::kInfoSeries, study.GetShownSeries(), study.GetSeries().size()) + "  " +
                    Counted(text::kInfoInstance, study.GetShownImage(),
                            study.GetSeries()[study.GetShownSeries()].images.size());
        }
    }
    if (shown->file_frames > 1) {
        place += (place.empty() ? "" : "  ") + Counted(text::kFrameIndicator, static_cast<std::size_t>(shown->frame),
                                                       static_cast<std::size_t>(shown->file_frames));
    }
    return place;
}

std::string SeriesMenuText(const OpenSeries& series)
{
    std::string text = series.number ? std::to_string(*series.number) + ":" : "";
    for (const std::string* part : {&series.modality, &series.description}) {
        if (!part->empty()) text += (text.empty() ? "" : " ") + *part;
    }
    text += (text.empty() ? "(" : " (") + std::to_string(series.images.size()) + ")";
    // A mnemonic is the menu's own: a "&" of the file is shown as it is.
    std::string item;
    for (const char c : text) item += c == '&' ? "&&" : std::string(1, c);
    return item;
}

std::string ScanProgressText(std::size_t done, std::size_t total)
{
    // Before the files are listed there is nothing to count.
    if (total == 0) return text::kScanReading;
    return std::string(text::kScanReading) + " " + std::to_string(done) + "/" + std::to_string(total);
}

std::string ScanSummaryText(std::size_t images, std::size_t skipped)
{
    std::string summary = std::to_string(images) + " " + text::kInfoInstance;
    if (skipped) summary += std::string(text::kTextComma) + std::to_string(skipped) + " " + text::kScanNotImages;
    return summary;
}

}  // namespace vesk
