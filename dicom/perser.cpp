#include "vesk/dicom/perser.h"

#include "vesk/dicom/buffer_tag_reader.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::tags::kItem;
using vesk::tags::kItemDelimiter;
using vesk::tags::kSequenceDelimiter;

CResult Fail(const char* text)
{
    return CResult::Failure(CResult::kFailure, text);
}

}  // namespace

CResult CPerser::NextRecord(CTagReader& source, CTag** record) const
{
    for (;;) {
        CTag* t = nullptr;
        CResult result = source.ReadNextTag(&t);
        *record = nullptr;
        if (result.IsError() || t->GetKind() == TagKind::NoTag) return result;
        if (t->GetKind() == TagKind::Broken) {
            if (broken_tag_sink_) broken_tag_sink_(*t);
            continue;
        }
        if (t->GetKind() != TagKind::Element) continue;
        *record = t;
        return result;
    }
}

CPerser::CPerser() : root(CElement::NewList())
{
}

CResult CPerser::Parse()
{
    root.reset();
    root = CElement::NewList();
    if (!reader) return Fail(vesk::text::kNotBound);
    return ParseElements(root.get(), *reader, 0);
}

CResult CPerser::ParseElements(CElement* list, CTagReader& source, int level, ListEnd end)
{
    for (;;) {
        CTag* t = nullptr;
        CResult result = NextRecord(source, &t);
        if (result.IsError() || !t) return result;
        if (t->Is(kItemDelimiter)) return result;

        const std::uint16_t group = t->GetGroup();
        const std::uint16_t element = t->GetElement();
        const VRCode vr = t->GetVR();
        const std::int64_t value_length = t->GetLength();
        const bool sequence = vr == VRCode::SQ;
        const bool encapsulated = (vr == VRCode::OB || vr == VRCode::OW) && value_length == -1;
        // An unknown VR of undefined length holds items, as a sequence does.
        const bool unknown_sequence =
            vr == VRCode::UN && value_length == -1 && !vesk::IsItemOrDelimiter(group, element);

        // The content of a sequence of defined length is its node's value
        // and the source of its items: held once by the tree, and every node
        // made from it points into it.
        const std::uint8_t* content = nullptr;
        if (sequence && value_length > 0) {
            result = list->KeepValue(*t, &content);
            if (result.IsError()) return result;
        }
        CElement* e = nullptr;
        result = list->CreateElement(*t, &e);
        if (result.IsError()) return result;
        // The item list of encapsulated data closes with its sequence
        // delimiter, kept as a node; the enclosing list then goes on.
        if (end == ListEnd::SequenceDelimiter && t->Is(kSequenceDelimiter)) return result;
        if (!sequence && !encapsulated && !unknown_sequence) continue;

        e = e->SearchElement(group, element);
        if (!e) return Fail(vesk::text::kSearchElementFailed);
        if (level + 1 > kMaxNesting) return Fail(vesk::text::kNestingTooDeep);

        if (sequence) {
            if (value_length == -1) {
                result = ParseSequence(e, source, level + 1);
            } else if (value_length > 0) {
                CBufferTagReader items(source, content, *t);
                result = ParseSequence(e, items, level + 1);
            }
        } else if (unknown_sequence) {
            // Its reader reads the items in implicit VR little endian.
            result = ParseSequence(e, source, level + 1);
        } else {
            result = e->InsertSequence(0);
            if (result.IsError()) return result;
            CElement* item = e->zGetSequence(0);
            if (!item) return Fail(vesk::text::kGetSequenceFailed);
            result = ParseElements(item, source, level + 1, ListEnd::SequenceDelimiter);
        }
        if (result.IsError()) return result;
    }
}

CResult CPerser::ParseSequence(CElement* sequence, CTagReader& source, int level)
{
    for (int i = 0;; ++i) {
        CTag* t = nullptr;
        CResult result = NextRecord(source, &t);
        if (result.IsError() || !t) return result;
        if (t->Is(kSequenceDelimiter)) return result;
        if (!t->Is(kItem)) return Fail(vesk::text::kNoItemDelimiter);

        result = sequence->InsertSequence(i);
        if (result.IsError()) return result;
        CElement* item = sequence->zGetSequence(i);
        if (!item) return Fail(vesk::text::kGetSequenceFailed);
        const std::int64_t item_length = t->GetLength();
        if (item_length > 0) {
            // An item of defined length arrived whole: its elements are in
            // its value bytes, which the tree keeps and its nodes point into.
            const std::uint8_t* content = nullptr;
            result = item->KeepValue(*t, &content);
            if (result.IsError()) return result;
            CBufferTagReader elements(source, content, *t);
            result = ParseElements(item, elements, level);
        } else if (item_length == -1) {
            result = ParseElements(item, source, level);
        }
        // An item of length 0 is empty.
        if (result.IsError()) return result;
    }
}
