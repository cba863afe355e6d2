#include "dump/dump_text.h"

#include <cstdio>
#include <string>

#include "vesk/dicom/element_text.h"

namespace {

constexpr std::size_t kIndent = 2;

// Lines gathered into one block, written when it grows past a size.
class TextOut {
public:
    explicit TextOut(std::FILE* out) : out_(out) { text_.reserve(kBlock + 1024); }
    ~TextOut() { Flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    std::string& Line(int depth)
    {
        if (text_.size() >= kBlock) Flush();
        text_.append(static_cast<std::size_t>(depth) * kIndent, ' ');
        return text_;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Flush()
    {
        std::fwrite(text_.data(), 1, text_.size(), out_);
        text_.clear();
    }

    std::FILE* out_;
    std::string text_;
};

void AppendTag(std::string& line, std::uint16_t group, std::uint16_t element)
{
    char tag[16];
    const int n = std::snprintf(tag, sizeof tag, "(%04x,%04x)", group, element);
    line.append(tag, static_cast<std::size_t>(n));
}

// "(0010,0010) PN  1  Patient's Name  Yamada^Tarou".
CResult DumpElement(const CElement& e, const vesk::CCharacterSet& set, int depth, TextOut& out)
{
    std::string& line = out.Line(depth);
    AppendTag(line, e.GetGroup(), e.GetElement());
    line += ' ';
    line += vesk::VRLetters(e);
    line += "  ";
    line += std::to_string(vesk::ValueMultiplicity(e, set));
    line += "  ";
    line += vesk::TagName(e.GetGroup(), e.GetElement());
    // A value that the file no longer holds ends the dump, as in the
    // default form, instead of showing zeros.
    const std::size_t before = line.size();
    line += "  ";
    CResult result = vesk::AppendValueLine(line, e, set);
    if (line.size() == before + 2) line.resize(before);
    line += '\n';
    return result;
}

CResult DumpList(const CElement& head, const vesk::CCharacterSet& inherited, int depth, TextOut& out)
{
    const vesk::CCharacterSet set = vesk::CharacterSetOf(head, inherited);
    CResult result;
    for (const CElement* node = head.GetNext(); node && node->GetKind() != NodeKind::EndNode; node = node->GetNext()) {
        if (node->GetKind() != NodeKind::ElementNode) continue;
        result = DumpElement(*node, set, depth, out);
        // The builder bounds the nesting depth, so this recursion is bounded.
        for (int i = 0; result.IsSuccess() && i < node->GetSequenceCount(); ++i) {
            std::string& line = out.Line(depth + 1);
            line += "(fffe,e000) Item #";
            line += std::to_string(i + 1);
            line += '\n';
            result = DumpList(*node->zGetSequence(i), set, depth + 2, out);
        }
        if (result.IsError()) break;
    }
    return result;
}

}  // namespace

CResult DumpText(const CElement* root, std::FILE* out)
{
    TextOut lines(out);
    return DumpList(*root, vesk::CCharacterSet(), 0, lines);
}
