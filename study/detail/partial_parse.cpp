#include "vesk/study/detail/partial_parse.h"

#include <utility>

#include "vesk/dicom/dicom_file.h"

namespace vesk::detail {

CResult CPartialParse::CUntilReader::ReadNextTag(CTag** tag)
{
    CResult result = source->ReadNextTag(tag);
    if (result.IsSuccess() && *tag && stop(**tag)) {
        stopped = true;
        length = (*tag)->GetLength();
        offset = (*tag)->GetValueOffset();
        (*tag)->SetKind(TagKind::NoTag);
    }
    return result;
}

CResult CPartialParse::Parse(const std::string& path, Stop stop)
{
    file_.DeferValuesAbove(CDicomFile::kDeferredValueBytes);
    CResult result = file_.Open(path.c_str());
    if (result.IsError()) return result;
    reader_.source = &file_;
    reader_.stop = std::move(stop);
    perser_.SetBrokenTagSink({});
    perser_.Bind(&reader_);
    result = perser_.Parse();
    file_.Close();
    return result;
}

}  // namespace vesk::detail
