// Lines of text drawn light inside a dark outline, so that they read over a
// picture of any brightness, white and black alike. They are laid out and
// drawn off screen when they change; a paint only copies the result
// (CDC::DrawOutlinedText).
#pragma once

#include <memory>
#include <string>
#include <vector>

class COutlinedText {
public:
    enum class Align { Left, Right };

    // In the font that `cp932_family` names, as dialog templates name
    // theirs, at `point_size`; each line against the block's left or right
    // edge.
    COutlinedText(const char* cp932_family, int point_size, Align align);
    ~COutlinedText();
    COutlinedText(const COutlinedText&) = delete;
    COutlinedText& operator=(const COutlinedText&) = delete;

    // UTF-8 lines, top to bottom. Lines equal to those held lay out nothing
    // again.
    void SetLines(const std::vector<std::string>& lines);
    // The block with its outline; 0 x 0 without lines.
    int GetWidth() const;
    int GetHeight() const;

    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};
