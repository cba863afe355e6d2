#include "vesk/study/dicomdir.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <map>

#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/element_text.h"
#include "vesk/study/detail/partial_parse.h"

namespace vesk {
namespace {

constexpr tags::Tag kMediaStorageSopClass{0x0002, 0x0002};
constexpr tags::Tag kDirectoryRecords{0x0004, 0x1220};
constexpr tags::Tag kReferencedFileId{0x0004, 0x1500};
constexpr char kDirectoryStorage[] = "1.2.840.10008.1.3.10";

bool SaysDirectory(const CElement& root)
{
    const CElement* sop_class = root.SearchElement(kMediaStorageSopClass);
    return sop_class && sop_class->GetText() == kDirectoryStorage;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Finds names in folders without regard to case, each folder listed once.
class CCaselessNames {
public:
    // `folder`/`name`, as the folder spells it; empty when it holds none.
    std::string Find(const std::string& folder, const std::string& name)
    {
        const std::string exact = folder + "/" + name;
        if (Exists(exact)) return exact;
        auto [at, added] = listings_.try_emplace(folder);
        if (added) {
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const dirent* entry = ::readdir(dir)) at->second.emplace_back(entry->d_name);
                ::closedir(dir);
            }
        }
        for (const std::string& entry : at->second) {
            if (::strcasecmp(entry.c_str(), name.c_str()) == 0) return folder + "/" + entry;
        }
        return {};
    }

private:
    std::map<std::string, std::vector<std::string>> listings_;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DicomdirFiles ReadDicomdir(const std::string& path)
{
    DicomdirFiles found;
    CDicomFile file;
    file.SetBrokenTagSink({});
    if (file.Load(path.c_str()).IsError()) return found;
    const CElement& root = *file.GetRoot();
    const CElement* records = root.SearchElement(kDirectoryRecords);
    if (!records || !SaysDirectory(root)) return found;
    found.is_dicomdir = true;

    const std::string folder = FolderOf(path);
    CCaselessNames names;
    for (int i = 0; i < records->GetSequenceCount(); ++i) {
        const CElement* id = records->zGetSequence(i)->SearchElement(kReferencedFileId);
        if (!id) continue;
        std::string at = folder;
        const std::vector<std::string> components = TextValues(*id, CCharacterSet());
        for (const std::string& component : components) {
            const bool leaves =
                component.empty() || component == "." || component == ".." || component.find('/') != std::string::npos;
            at = leaves ? std::string() : names.Find(at, component);
            if (at.empty()) break;
        }
        if (components.empty() || at.empty()) {
            ++found.missing;
        } else {
            found.files.push_back(at);
        }
    }
    return found;
}

bool IsDicomdirFile(const std::string& path)
{
    // The file meta information alone: the parse ends at the data set.
    detail::CPartialParse parse;
    const CResult parsed = parse.Parse(path, [](const CTag& record) {
        return record.GetKind() == TagKind::Element && record.GetGroup() != tags::kMetaGroup;
    });
    return parsed.IsSuccess() && SaysDirectory(parse.Root());
}

}  // namespace vesk
