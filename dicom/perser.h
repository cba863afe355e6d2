// The tree builder: turns the records of a bound tag reader into an element
// tree.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vesk/dicom/element.h"
#include "vesk/dicom/result.h"
#include "vesk/dicom/tag_reader.h"

namespace vesk {

// Reports a record whose value was cut short, on standard output: the
// "[壊れたタグ]" line, then BrokenTagLine.
void ReportBrokenTag(const CTag* tag);
// "(gggg,eeee) [vr] declared(read)  " and at most eight value bytes.
std::string BrokenTagLine(const CTag& tag);

// Where a parser sends the records whose value was cut short: by default
// ReportBrokenTag; an empty sink drops them.
using BrokenTagSink = std::function<void(const CTag& tag)>;

}  // namespace vesk

class CPerserBase {
public:
    CPerserBase() = default;
    virtual ~CPerserBase() = default;
    virtual CResult Parse() = 0;

    void Bind(CTagReader* bound) { reader = bound; }
    CTagReader* GetReader() const { return reader; }

protected:
    CTagReader* reader = nullptr;
};

class CPerser : public CPerserBase {
public:
    // Sequences nest at most this deep; deeper ones fail the parse.
    static constexpr int kMaxNesting = 256;

    CPerser();
    ~CPerser() override = default;

    // Rebuilds the tree from the bound reader. On failure the tree built so
    // far stays.
    CResult Parse() override;
    CElement* GetRoot() { return root.get(); }
    const CElement* GetRoot() const { return root.get(); }
    void SetBrokenTagSink(vesk::BrokenTagSink sink) { broken_tag_sink_ = std::move(sink); }

private:
    enum class ListEnd { ItemDelimiter, SequenceDelimiter };

    // The next element, item or delimiter record of `source`, reporting the
    // broken ones on the way; none at the end of the data.
    CResult NextRecord(CTagReader& source, CTag** record) const;

    // Reads records from `source` into the list headed by `list`, up to an
    // item delimiter or the end of the data; the item list of encapsulated
    // data also ends with the sequence delimiter, which it keeps as a node.
    // `level` is the nesting level of the list: 0 for the root.
    CResult ParseElements(CElement* list, CTagReader& source, int level, ListEnd end = ListEnd::ItemDelimiter);
    // Reads the items of `sequence`, a sequence at nesting level `level`.
    CResult ParseSequence(CElement* sequence, CTagReader& source, int level);

    std::unique_ptr<CElement> root;
    vesk::BrokenTagSink broken_tag_sink_ = [](const CTag& tag) { vesk::ReportBrokenTag(&tag); };
};
