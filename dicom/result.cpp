#include "vesk/dicom/result.h"

#include "vesk/dicom/messages.h"

std::string CResult::GetFirstMessage() const
{
    return messages_.empty() ? std::string(vesk::text::kNoMessage) : std::string(messages_.front().GetText());
}

CResult CResult::Failure(std::int32_t code, const char* text)
{
    CResult result;
    result.SetCode(code);
    result.AddMessage(text);
    return result;
}
