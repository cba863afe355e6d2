// The rows of the tag window: one for each element of a data set and one
// for each item of its sequences, each made when the row above it is first
// opened, so that a data set of any size costs only the rows shown. A
// search keeps the rows that hold its text, the rows above them and the
// rows below them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vesk/dicom/character_set.h"
#include "vesk/dicom/element.h"

class CTagRows {
public:
    // A row; what it shows comes from Text.
    struct Row;
    enum Column { kTag, kName, kVR, kLength, kValue, kColumns };

    CTagRows();
    ~CTagRows();
    CTagRows(const CTagRows&) = delete;
    CTagRows& operator=(const CTagRows&) = delete;

    // The rows of the data set at `root` (none: no rows), under the search
    // in force; no row is made yet.
    void Reset(const CElement* root);
    // Searches for `text` (UTF-8), in ASCII letters of either case, in every
    // row's tag, name and value: the rows are made again, the found ones,
    // those above them and those below them. An empty text keeps every row.
    void Search(const std::string& text);

    // The rows below `parent` (none: the top level), in the order of the
    // data set; made the first time they are asked for.
    const std::vector<const Row*>& Children(const Row* parent);
    bool HasChildren(const Row* row) const;
    // The row `row` is below, or none at the top level.
    const Row* Parent(const Row* row) const;
    // What a column of the row shows, as UTF-8: the tag as "(0010,0010)",
    // the name, the VR, the length ("-1" when undefined) and the value; an
    // item as "(fffe,e000)" and "Item #1" with the rest empty.
    std::string Text(const Row* row, int column) const;

    // The rows to expand, parents first, so that the found rows show: those
    // above a found row, from the top down, until the rows expanded show
    // `limit` rows in all. None without a search.
    std::vector<const Row*> RowsAboveFinds(std::size_t limit);

private:
    // What the search found of a node.
    enum Found : std::uint8_t { kHolds = 1, kAbove = 2 };

    const Row* Top();
    Row* NewRow(const CElement* node, const Row* parent, int item, const vesk::CCharacterSet& set);
    // Whether the node's row is kept: always below a found row.
    bool Kept(const Row& parent, const CElement* node) const;
    // Marks the nodes of the list at `head` that hold the search's text or
    // are above one that does; whether any is.
    bool Mark(const CElement& head, const vesk::CCharacterSet& inherited);
    bool MarkItems(const CElement& sequence, const vesk::CCharacterSet& set);
    bool Holds(std::string_view text) const;
    bool Holds(const CElement& element, const vesk::CCharacterSet& set);

    const CElement* root_ = nullptr;
    // Lowered to ASCII small letters; empty: no search.
    std::string needle_;
    std::unordered_map<const CElement*, std::uint8_t> found_;
    std::deque<Row> rows_;
    Row* top_ = nullptr;
    // Reused by the search for each value's text.
    std::string line_;
};
