// A byte string as the window classes hold texts: Shift-JIS bytes, held and
// copied as they are.
#pragma once

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like a C string
    CString(std::string text) : text_(std::move(text)) {}   // NOLINT

    // printf-style formatting, "%d" and the like.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* GetString() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }  // NOLINT
    bool IsEmpty() const { return text_.empty(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool operator==(const CString& other) const { return text_ == other.text_; }

private:
    std::string text_;
};
