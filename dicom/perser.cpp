#include "dicom/perser.h"

#include "dicom/buffer_tag_reader.h"
#include "dicom/messages.h"

namespace {

constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemDelimiter = 0xE00D;
constexpr std::uint16_t kSequenceDelimiter = 0xE0DD;

CResult Fail(const char* text)
{
    return CResult::Failure(CResult::kFailure, text);
}

}  // namespace

CPerser::CPerser() : root(CElement::NewList())
{
}

void CPerser::CountSourceBytes(const CTagReader* from, const CTag& t)
{
    if (from == reader && t.GetLength() > 0) source_bytes_ += t.GetLength();
}

CResult CPerser::Parse()
{
    source_bytes_ = 0;
    copied_bytes_ = 0;
    root.reset();
    root = CElement::NewList();
    if (!reader) return Fail(vesk::text::kNotBound);
    return ParseElements(root.get(), reader, -1, 0);
}

CResult CPerser::ParseElements(CElement* list, CTagReader* reader, int length, int level, ListEnd end)
{
    CResult result;
    // An item of length 0 is empty. A length with its top bit set declared
    // no bytes that could be read, so that item is empty too.
    if (length == 0 || length < -1) return result;
    for (;;) {
        CTag* t = nullptr;
        result = reader->ReadNextTag(&t);
        if (result.IsError()) return result;
        CountSourceBytes(reader, *t);
        if (t->GetKind() == NoTag) return result;
        if (t->GetKind() == Broken) {
            ReportBrokenTag(t);
            continue;
        }
        if (t->GetKind() != Element) continue;
        if (t->Is(kItemGroup, kItemDelimiter)) return result;

        const std::uint16_t group = t->GetGroup();
        const std::uint16_t element = t->GetElement();
        const std::int32_t vr = t->GetVR();
        const std::int32_t value_length = t->GetLength();
        const std::int64_t value_offset = t->GetValueOffset();
        CElement* e = nullptr;
        result = list->CreateElement(group, element, t->TakeValue(), value_length, vr, &e);
        if (result.IsError()) return result;
        // The item list of encapsulated data closes with its sequence
        // delimiter, kept as a node; the enclosing list then goes on.
        if (end == ListEnd::SequenceDelimiter && t->Is(kItemGroup, kSequenceDelimiter)) return result;

        const bool sequence = vr == SQ;
        const bool encapsulated = (vr == OB || vr == OW) && value_length == -1;
        // An unknown VR of undefined length holds items, as a sequence does.
        const bool unknown_sequence = vr == UN && value_length == -1 && !IsItemOrDelimiter(group, element);
        if (!sequence && !encapsulated && !unknown_sequence) continue;

        e = e->SearchElement(group, element);
        if (!e) return Fail(vesk::text::kSearchElementFailed);
        if (level + 1 > kMaxNesting) return Fail(vesk::text::kNestingTooDeep);

        if (sequence) {
            if (value_length == -1) {
                result = ParseSequence(e, reader, level + 1);
            } else if (value_length > 0) {
                // A sequence inside the content of another keeps a copy of
                // its part of that content, so deep nesting of defined
                // lengths multiplies the file; past a few times its size the
                // nesting is taken as too deep.
                if (reader != this->reader) {
                    copied_bytes_ += value_length;
                    if (copied_bytes_ > kCopyFactor * source_bytes_ + kCopySlack) return Fail(vesk::text::kNestingTooDeep);
                }
                result = ParseSequenceValue(e, reader, level + 1, value_offset);
            }
        } else if (unknown_sequence) {
            reader->BeginImplicit();
            result = ParseSequence(e, reader, level + 1);
            reader->EndImplicit();
        } else {
            result = e->InsertSequence(0);
            if (result.IsError()) return result;
            CElement* item = e->zGetSequence(0);
            if (!item) return Fail(vesk::text::kGetSequenceFailed);
            result = ParseElements(item, reader, -1, level + 1, ListEnd::SequenceDelimiter);
        }
        if (result.IsError()) return result;
    }
}

CResult CPerser::ParseSequence(CElement* sequence, CTagReader* reader, int level)
{
    CResult result;
    for (int i = 0;; ++i) {
        CTag* t = nullptr;
        for (;;) {
            result = reader->ReadNextTag(&t);
            if (result.IsError()) return result;
            CountSourceBytes(reader, *t);
            if (t->GetKind() == NoTag) return result;
            if (t->GetKind() == Broken) {
                ReportBrokenTag(t);
                continue;
            }
            if (t->GetKind() == Element) break;
        }
        if (t->Is(kItemGroup, kSequenceDelimiter)) return result;
        if (!t->Is(kItemGroup, kItem)) return Fail(vesk::text::kNoItemDelimiter);

        result = sequence->InsertSequence(i);
        if (result.IsError()) return result;
        CElement* item = sequence->zGetSequence(i);
        if (!item) return Fail(vesk::text::kGetSequenceFailed);
        const std::int32_t item_length = t->GetLength();
        if (item_length > 0) {
            // An item of defined length arrived whole: its elements are in
            // its own value bytes, in the encoding of the sequence. Inside a
            // value buffer those bytes are read where they lie, not copied.
            ByteBuffer content = t->TakeValue();
            const std::uint8_t* data = content.data();
            std::size_t size = content.size();
            if (auto* outer = dynamic_cast<CBufferTagReader*>(reader)) {
                data = outer->BytesAt(t->GetValueOffset());
                content = ByteBuffer();
            }
            CBufferTagReader item_reader(data, size, reader->IsExplicitVR(), t->GetValueOffset());
            result = ParseElements(item, &item_reader, -1, level);
        } else {
            result = ParseElements(item, reader, item_length, level);
        }
        if (result.IsError()) return result;
    }
}

CResult CPerser::ParseSequenceValue(CElement* sequence, CTagReader* reader, int level,
                                    std::int64_t value_offset)
{
    // A sequence of defined length arrived with its content as its value; the
    // node keeps those bytes, and its items are read from them.
    CBufferTagReader content(sequence->GetValue(), static_cast<std::size_t>(sequence->GetLength()),
                             reader->IsExplicitVR(), value_offset);
    return ParseSequence(sequence, &content, level);
}
