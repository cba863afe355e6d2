#include "viewer/info_overlay.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "vesk/dicom/element.h"
#include "vesk/dicom/element_text.h"
#include "vesk/dicom/locale_text.h"
#include "vesk/dicom/tags.h"
#include "viewer/messages.h"

namespace vesk {

namespace {

constexpr tags::Tag kPatientName{0x0010, 0x0010};
constexpr tags::Tag kPatientId{0x0010, 0x0020};
constexpr tags::Tag kBirthDate{0x0010, 0x0030};
constexpr tags::Tag kSex{0x0010, 0x0040};
constexpr tags::Tag kStudyDate{0x0008, 0x0020};
constexpr tags::Tag kStudyTime{0x0008, 0x0030};
constexpr tags::Tag kStudyDescription{0x0008, 0x1030};
constexpr tags::Tag kInstitution{0x0008, 0x0080};
constexpr tags::Tag kSeriesNumber{0x0020, 0x0011};
constexpr tags::Tag kSeriesDescription{0x0008, 0x103E};
constexpr tags::Tag kInstanceNumber{0x0020, 0x0013};
constexpr tags::Tag kSliceLocation{0x0020, 0x1041};
constexpr tags::Tag kSliceThickness{0x0018, 0x0050};

// The labels are the viewer's Shift-JIS texts; the lines are UTF-8.
std::string Utf8(const char* sjis)
{
    static const CLocaleText to_utf8 = CLocaleText::Utf8();
    return to_utf8(sjis);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The parts that are not empty, parted by `separator`.
std::string Joined(std::initializer_list<std::string> parts, const char* separator = "  ")
{
    std::string out;
    for (const std::string& part : parts) {
        if (!part.empty()) out += (out.empty() ? "" : separator) + part;
    }
    return out;
}

void AddLine(std::vector<std::string>& lines, const std::string& line)
{
    if (!line.empty()) lines.push_back(line);
}

// "label value unit", or nothing without a value.
std::string Labelled(const char* sjis_label, const std::string& value, const char* unit = "")
{
    return value.empty() ? std::string() : Utf8(sjis_label) + " " + value + unit;
}

bool AllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// DA as 2024-01-31; a value in another form as it is.
std::string ReadableDate(const std::string& value)
{
    if (value.size() != 8 || !AllDigits(value)) return value;
    return value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
}

// TM as 12:34:56, or 12:34 where it leaves the seconds out, without the
// fraction of a second; a value in another form as it is.
std::string ReadableTime(const std::string& value)
{
    const std::string whole = value.substr(0, value.find('.'));
    if ((whole.size() != 4 && whole.size() != 6) || !AllDigits(whole)) return value;
    std::string out = whole.substr(0, 2) + ":" + whole.substr(2, 2);
    if (whole.size() == 6) out += ":" + whole.substr(4, 2);
    return out;
}

class Reader {
public:
    explicit Reader(const CElement& root) : root_(root), set_(CharacterSetOf(root, CCharacterSet())) {}

    // The first value, or nothing.
    std::string Text(tags::Tag tag) const
    {
        const CElement* element = root_.SearchElement(tag);
        if (!element) return {};
        const std::vector<std::string> values = TextValues(*element, set_);
        return values.empty() ? std::string() : values.front();
    }

    // The first name as it reads: each component group that holds one, its
    // components parted by spaces, the groups by " / ".
    std::string Name(tags::Tag tag) const
    {
        const CElement* element = root_.SearchElement(tag);
        const std::vector<PersonName> names = element ? PersonNames(*element, set_) : std::vector<PersonName>();
        if (names.empty()) return {};
        std::string out;
        for (const std::string* group : {&names[0].alphabetic, &names[0].ideographic, &names[0].phonetic}) {
            std::string words;
            for (std::size_t start = 0; start <= group->size();) {
                const std::size_t end = std::min(group->find('^', start), group->size());
                words = Joined({words, Trimmed(group->substr(start, end - start))}, " ");
                start = end + 1;
            }
            out = Joined({out, words}, " / ");
        }
        return out;
    }

private:
    const CElement& root_;
    const CCharacterSet set_;
};

}  // namespace

FileInfo GatherFileInfo(const CElement& root)
{
    const Reader file(root);
    FileInfo info;
    AddLine(info.patient, file.Name(kPatientName));
    AddLine(info.patient, Labelled("ID", file.Text(kPatientId)));
    AddLine(info.patient, Joined({Labelled(text::kInfoBirthDate, ReadableDate(file.Text(kBirthDate))),
                                  Labelled(text::kInfoSex, file.Text(kSex))}));
    AddLine(info.study, Joined({ReadableDate(file.Text(kStudyDate)), ReadableTime(file.Text(kStudyTime))}, " "));
    AddLine(info.study, file.Text(kStudyDescription));
    AddLine(info.study, file.Text(kInstitution));
    AddLine(info.image, file.Text(tags::kModality));
    AddLine(info.image, Joined({Labelled(text::kInfoSeries, file.Text(kSeriesNumber)), file.Text(kSeriesDescription)}));
    AddLine(info.image, Labelled(text::kInfoInstance, file.Text(kInstanceNumber)));
    AddLine(info.image, Joined({Labelled(text::kInfoSliceLocation, file.Text(kSliceLocation), " mm"),
                                Labelled(text::kInfoSliceThickness, file.Text(kSliceThickness), " mm")}));
    return info;
}

std::vector<std::string> ViewInfo(const std::string& window, int zoom_percent, int shown, int frames)
{
    std::vector<std::string> lines;
    AddLine(lines, window);
    lines.push_back(std::to_string(zoom_percent) + "%");
    if (frames > 1)
        lines.push_back(Utf8(text::kFrameIndicator) + " " + std::to_string(shown + 1) + "/" + std::to_string(frames));
    return lines;
}

}  // namespace vesk
