#include "vesk/study/study_scan.h"

#include "vesk/study/scan_list.h"

namespace vesk {

StudyScan ScanStudy(const std::vector<std::string>& paths, const ScanProgress& progress, const ScanFound& found)
{
    StudyScan scan;
    const ScanList list = ListScanFiles(paths);
    scan.missing = list.missing;
    for (std::size_t i = 0; i < list.files.size(); ++i) {
        KeysRead read = ReadImageKeys(list.files[i]);
        if (read.keys) {
            if (found) found(*read.keys);
            scan.images.push_back(std::move(*read.keys));
        } else {
            ++scan.skipped;
        }
        if (progress && !progress(i + 1, list.files.size())) break;
    }
    scan.series = OrderSeries(scan.images);
    return scan;
}

}  // namespace vesk
