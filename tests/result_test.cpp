// CResult: status code, ordered messages, first-message fallback and deep copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vesk/dicom/messages.h"
#include "vesk/dicom/result.h"

namespace {

// Shift-JIS bytes of two library messages, written out so that the test does
// not depend on the constants it compares against.
const char kSjisBadIndex[] =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4e\x83\x58\x94\xd4\x8d\x86"
    "\x82\xaa\x95\x73\x93\x4b\x93\x96\x82\xc5\x82\xb7";  // インデックス番号が不適当です
const char kSjisNotHead[] =
    "\x83\x56\x81\x5b\x83\x50\x83\x93\x83\x58\x82\xcc\x90\xe6\x93\xaa"
    "\x97\x76\x91\x66\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";  // シーケンスの先頭要素ではありません

std::vector<std::string> TextsOf(const CResult& result)
{
    std::vector<std::string> texts;
    for (const CMessageText& message : result.GetMessages()) texts.emplace_back(message.GetText());
    return texts;
}

TEST(ResultTest, ConstructedResultIsSuccessWithDefaultText)
{
    const CResult result;
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_FALSE(result.IsError());
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_TRUE(result.GetMessages().empty());
    EXPECT_EQ(result.GetFirstMessage(), vesk::text::kNoMessage);
}

// Every non-zero code is an error; setting the code never touches the messages.
TEST(ResultTest, AnyNonZeroCodeIsAnError)
{
    for (std::int32_t code : {1, 4, 2, -1}) {
        CResult result;
        result.SetCode(code);
        EXPECT_EQ(result.GetCode(), code);
        EXPECT_TRUE(result.IsError()) << code;
        EXPECT_FALSE(result.IsSuccess()) << code;
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kNoMessage) << code;
    }
    CResult back;
    back.SetCode(4);
    back.AddMessage("kept");
    back.SetCode(0);
    EXPECT_TRUE(back.IsSuccess());
    EXPECT_EQ(TextsOf(back), std::vector<std::string>{"kept"});
}

TEST(ResultTest, MessageAloneLeavesSuccessAndIsReturnedFirst)
{
    CResult result;
    result.AddMessage("first");
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_EQ(result.GetFirstMessage(), "first");

    result.AddMessage("second");
    result.AddMessage("third");
    EXPECT_EQ(result.GetFirstMessage(), "first");
    EXPECT_EQ(TextsOf(result), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(ResultTest, MessageIsCopiedNotReferenced)
{
    CResult result;
    {
        auto buffer = std::make_unique<char[]>(16);
        std::strcpy(buffer.get(), "transient");
        result.AddMessage(buffer.get());
        std::strcpy(buffer.get(), "overwritten");
    }
    EXPECT_EQ(result.GetFirstMessage(), "transient");
    ASSERT_EQ(result.GetMessages().size(), 1u);
    EXPECT_EQ(result.GetMessages()[0].GetSize(), std::strlen("transient") + 1);
}

TEST(ResultTest, ShiftJisMessageComesBackByteForByte)
{
    CResult result;
    result.AddMessage(kSjisBadIndex);
    const std::string first = result.GetFirstMessage();
    EXPECT_EQ(first.size(), sizeof(kSjisBadIndex) - 1);
    EXPECT_EQ(first, std::string(kSjisBadIndex, sizeof(kSjisBadIndex) - 1));
    ASSERT_EQ(result.GetMessages().size(), 1u);
    EXPECT_EQ(result.GetMessages()[0].GetSize(), sizeof(kSjisBadIndex));
    EXPECT_EQ(std::memcmp(result.GetMessages()[0].GetText(), kSjisBadIndex, sizeof(kSjisBadIndex)), 0);
}

TEST(ResultTest, FailureCarriesCodeAndOneMessage)
{
    const CResult open = CResult::Failure(CResult::kOpenFailure, kSjisNotHead);
    EXPECT_TRUE(open.IsError());
    EXPECT_EQ(open.GetCode(), 1);
    EXPECT_EQ(TextsOf(open), std::vector<std::string>{kSjisNotHead});

    const CResult other = CResult::Failure(CResult::kFailure, "x");
    EXPECT_EQ(other.GetCode(), 4);
    EXPECT_EQ(TextsOf(other), std::vector<std::string>{"x"});
}

TEST(ResultTest, AssignmentReplacesCodeAndMessages)
{
    CResult source;
    source.SetCode(4);
    source.AddMessage("only");

    CResult target;
    target.SetCode(1);
    target.AddMessage("old one");
    target.AddMessage("old two");
    target = source;
    EXPECT_EQ(target.GetCode(), 4);
    EXPECT_EQ(TextsOf(target), std::vector<std::string>{"only"});

    // A success without messages wipes an earlier failure completely.
    target = CResult();
    EXPECT_TRUE(target.IsSuccess());
    EXPECT_TRUE(target.GetMessages().empty());
    EXPECT_EQ(target.GetFirstMessage(), vesk::text::kNoMessage);
}

TEST(ResultTest, SelfAssignmentChangesNothing)
{
    CResult result;
    result.SetCode(4);
    result.AddMessage("a");
    result.AddMessage("b");
    const CResult& alias = result;
    result = alias;
    EXPECT_EQ(result.GetCode(), 4);
    EXPECT_EQ(TextsOf(result), (std::vector<std::string>{"a", "b"}));
}

TEST(ResultTest, CopiesAreIndependentOfTheirSource)
{
    auto source = std::make_unique<CResult>();
    source->SetCode(4);
    source->AddMessage(kSjisNotHead);

    const CResult constructed(*source);
    CResult assigned;
    assigned = *source;

    source->SetCode(0);
    source->AddMessage("later");
    EXPECT_EQ(TextsOf(*source), (std::vector<std::string>{kSjisNotHead, "later"}));

    source.reset();
    for (const CResult* copy : std::vector<const CResult*>{&constructed, &assigned}) {
        EXPECT_EQ(copy->GetCode(), 4);
        EXPECT_EQ(TextsOf(*copy), std::vector<std::string>{kSjisNotHead});
        EXPECT_EQ(copy->GetFirstMessage(), kSjisNotHead);
    }
}

}  // namespace
