// The outcome of every fallible library operation: a status code and the
// messages added along the way, returned by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One message: a NUL-terminated copy of the text, held byte for byte.
class CMessageText {
public:
    explicit CMessageText(const char* text) : text_(text) {}
    const char* GetText() const { return text_.c_str(); }
    // Size of the held buffer: the text length plus its terminator.
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(text_.size() + 1); }

private:
    std::string text_;
};

class CResult {
public:
    // Status codes; callers only test zero against non-zero.
    static constexpr std::int32_t kSuccess = 0;
    static constexpr std::int32_t kOpenFailure = 1;
    static constexpr std::int32_t kFailure = 4;

    CResult() = default;

    void SetCode(std::int32_t code) { code_ = code; }
    std::int32_t GetCode() const { return code_; }
    void AddMessage(const char* text) { messages_.emplace_back(text); }

    bool IsError() const { return code_ != 0; }
    bool IsSuccess() const { return code_ == 0; }

    // The message added first, or the default text when there is none.
    std::string GetFirstMessage() const;
    const std::vector<CMessageText>& GetMessages() const { return messages_; }

    // A failure with one message, the shape of every failure the library makes.
    static CResult Failure(std::int32_t code, const char* text);

private:
    std::int32_t code_ = kSuccess;
    std::vector<CMessageText> messages_;
};
