// The element tree: node construction, list order of CreateElement, values,
// items, search, and that destroying a tree frees all of it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "vesk/dicom/element.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/tag.h"

// Live heap blocks of the whole test program, to see that a destroyed tree
// leaves nothing behind.
namespace {
// Allocations can come from more than one thread and from initializers that run before main. The
// counter is atomic for the first and constant-initialized for the second, so it is ready before
// any of them.
std::atomic<long> live_blocks{0};
}  // namespace

// GCC takes the malloc and free of these replacements, once inlined into a
// new and delete pair, for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // malloc may answer a size of 0 with null, which would look like running out of memory. Asking
    // for one byte gives such a request a block of its own, as operator new has to.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // Counted after the null check, so a failed request leaves the counter unchanged and each
    // increment has a block that delete will see later.
    ++live_blocks;
    return p;
}
// The array forms pass on to the single-object ones, so a block is counted once whichever form was
// used.
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    // Deleting null is allowed and does nothing. Without this return the counter would drop for a
    // block that was never counted.
    if (!p) return;
    --live_blocks;
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
// The compiler may choose the form with a size when it knows the type. The size is not needed, and
// forwarding keeps the counting in one place.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}
// This form reports failure by returning null instead of throwing, so the counter goes up only
// when there is a block.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p) ++live_blocks;
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
// Called by the language when a constructor throws inside a nothrow new expression. It has to undo
// the count in the same way as an ordinary delete.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

// A tag as the tests write it, `{0x0008, 0x0020}`. The comparison by both halves lets whole
// vectors of tags be compared with EXPECT_EQ.
struct TagId {
    std::uint16_t group;
    std::uint16_t element;
    bool operator==(const TagId& o) const { return group == o.group && element == o.element; }
};

// Used by GoogleTest for the vectors and by the tests' own messages. A tag such as (0008,0010)
// takes 11 characters and the terminator, so 16 are enough for any two 16-bit numbers.
std::ostream& operator<<(std::ostream& os, const TagId& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", t.group, t.element);
    return os << text;
}

// The tags of one list in order, checking its shape on the way: the head
// node first, element nodes, then one end node that has no successor.
std::vector<TagId> ListTags(const CElement* head)
{
    std::vector<TagId> tags;
    // The function returns a value, so it cannot use ASSERT. It records a failure and returns what
    // it has, and the caller's own comparison then runs on that.
    if (!head || head->GetKind() != NodeKind::HeadNode) {
        ADD_FAILURE() << "not a head node";
        return tags;
    }
    const CElement* p = head->GetNext();
    // The loop ends at the first node that is not an element or at null. The branches after it
    // tell a proper end node from a list that simply stops or runs into another kind of node.
    for (int steps = 0; p && p->GetKind() == NodeKind::ElementNode; ++steps, p = p->GetNext()) {
        // Stops a list whose links form a circle. The longest list in these tests has 32,768
        // elements, far below this bound.
        if (steps > 1000000) {
            ADD_FAILURE() << "list does not end";
            return tags;
        }
        tags.push_back({p->GetGroup(), p->GetElement()});
    }
    if (!p) {
        ADD_FAILURE() << "list runs out without an end node";
    } else {
        EXPECT_EQ(p->GetKind(), NodeKind::EndNode);
        EXPECT_EQ(p->GetNext(), nullptr);
        EXPECT_EQ(p->GetGroup(), 0);
        EXPECT_EQ(p->GetElement(), 0);
    }
    return tags;
}

// Follows the links from whatever node it is given and returns null if no end node is reached, so
// callers check the result before using it.
CElement* EndOf(CElement* head)
{
    CElement* p = head;
    while (p && p->GetKind() != NodeKind::EndNode) p = p->GetNext();
    return p;
}

// Returns the value together with the one byte after it, which must be zero. A length of 2 gives
// three bytes, and a negative length counts as 0 and gives just the zero. The node's buffer must
// therefore always be one byte longer than its value.
std::vector<std::uint8_t> ValueOf(const CElement* node)
{
    const int n = node->GetLength() > 0 ? node->GetLength() : 0;
    return std::vector<std::uint8_t>(node->GetValue(), node->GetValue() + n + 1);
}

// Stores the number's four bytes in the machine's own order; U32ValueOf reads them back in the
// same order, so the round trip does not depend on the platform.
CResult Create(CElement* head, TagId tag, std::uint32_t value, VRCode vr = VRCode::UL)
{
    return head->CreateElement(tag.group, tag.element, &value, 4, vr);
}

// Copies the bytes out because a value need not be aligned for a 32-bit read. A length other than
// 4 gives 0, so a test that expects 0 cannot tell the two apart by this alone.
std::uint32_t U32ValueOf(const CElement* node)
{
    std::uint32_t value = 0;
    if (node->GetLength() == 4) std::memcpy(&value, node->GetValue(), 4);
    return value;
}

TEST(ElementTest, NewNodesAreEmpty)
{
    for (NodeKind kind : {NodeKind::HeadNode, NodeKind::EndNode, NodeKind::ElementNode}) {
        const CElement node(kind);
        EXPECT_EQ(node.GetKind(), kind);
        EXPECT_EQ(node.GetGroup(), 0);
        EXPECT_EQ(node.GetElement(), 0);
        EXPECT_EQ(node.GetVR(), VRCode::UN);
        EXPECT_EQ(node.GetLength(), 0);
        // An ASSERT, since the next line reads through the pointer. Even a node without a value
        // has to offer a readable zero byte.
        ASSERT_NE(node.GetValue(), nullptr);
        EXPECT_EQ(node.GetValue()[0], 0);
        EXPECT_EQ(node.GetNext(), nullptr);
        EXPECT_EQ(node.GetSequenceCount(), 0);
        EXPECT_EQ(node.zGetSequence(0), nullptr);
    }
    // The numbers themselves are pinned here, so reordering or inserting kinds fails this test.
    EXPECT_EQ(static_cast<std::int32_t>(NodeKind::HeadNode), 0);
    EXPECT_EQ(static_cast<std::int32_t>(NodeKind::EndNode), 1);
    EXPECT_EQ(static_cast<std::int32_t>(NodeKind::ElementNode), 2);
}

// Each state of a value slot holds what it names, whole, until the next
// replaces it; the eight bytes lie unaligned inside the node.
TEST(ElementTest, ValueSlotKeepsWhatItsStateNames)
{
    using Slot = vesk::detail::ValueSlot;
    // Static, so that the lambdas below can name it without a capture. Lambdas that captured
    // something would not convert to the plain function pointers of the table.
    static const std::uint8_t bytes[] = {1, 2, 3};
    CElement node(NodeKind::ElementNode);
    // Each row pairs a setter with the check for what it stored; the node is passed to both
    // because Tail has to store and find a pointer to it. The Inline rows copy only the characters
    // but compare one byte more: for seven characters the eighth byte must be zero, and SetInline
    // is what has to put it there.
    const struct {
        const char* name;
        Slot::State state;
        void (*set)(Slot&, CElement*);
        bool (*holds)(const Slot&, CElement*);
    } cases[] = {
        {"Memory", Slot::kMemory, [](Slot& s, CElement*) { s.SetMemory(bytes); },
         [](const Slot& s, CElement*) { return s.Data() == bytes; }},
        {"View", Slot::kView, [](Slot& s, CElement*) { s.SetView(bytes + 1); },
         [](const Slot& s, CElement*) { return s.Data() == bytes + 1; }},
        {"InFile", Slot::kInFile, [](Slot& s, CElement*) { s.SetInFile(0x0102030405060708); },
         [](const Slot& s, CElement*) { return s.Offset() == 0x0102030405060708; }},
        {"Content", Slot::kContent, [](Slot& s, CElement*) { s.SetContent(INT64_MIN + 1); },
         [](const Slot& s, CElement*) { return s.Offset() == INT64_MIN + 1; }},
        {"Tail", Slot::kTail, [](Slot& s, CElement* n) { s.SetTail(n); },
         [](const Slot& s, CElement* n) { return s.Tail() == n; }},
        {"Inline", Slot::kInline, [](Slot& s, CElement*) { std::memcpy(s.SetInline(7), "abcdefg", 7); },
         [](const Slot& s, CElement*) { return std::memcmp(s.Inline(), "abcdefg", 8) == 0; }},
        {"InlineShort", Slot::kInline, [](Slot& s, CElement*) { std::memcpy(s.SetInline(2), "xy", 2); },
         [](const Slot& s, CElement*) { return std::memcmp(s.Inline(), "xy", 3) == 0; }},
        {"None", Slot::kNone, [](Slot& s, CElement*) { s.Clear(); }, [](const Slot&, CElement*) { return true; }},
    };
    // Every state after every other, within one slot.
    for (const auto& before : cases) {
        // Eight rows against eight give 64 pairs, a state after itself included. A short inline
        // value after a long one is the telling pair: "xy" over "abcdefg" must have a zero where
        // the 'c' was.
        for (const auto& c : cases) {
            // A fresh slot for each pair, so that exactly one earlier state can have left
            // something behind.
            Slot slot;
            EXPECT_EQ(slot.GetState(), Slot::kNone);
            before.set(slot, &node);
            c.set(slot, &node);
            EXPECT_EQ(slot.GetState(), c.state) << before.name << " then " << c.name;
            EXPECT_TRUE(c.holds(slot, &node)) << before.name << " then " << c.name;
        }
    }
}

TEST(ElementTest, NewListIsHeadThenEnd)
{
    const auto head = CElement::NewList();
    EXPECT_TRUE(ListTags(head.get()).empty());
    EXPECT_EQ(head->GetSequenceCount(), 0);
}

TEST(ElementTest, FirstElementGoesBetweenHeadAndEnd)
{
    const auto head = CElement::NewList();
    // Kept from before the insertion to show below that the new node is linked in front of the
    // existing end node and that this one is not replaced.
    CElement* end = head->GetNext();
    const std::uint8_t bytes[] = {'A', 'B'};
    const CResult result = head->CreateElement(0x0010, 0x0010, bytes, 2, VRCode::PN);
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_TRUE(result.GetMessages().empty());

    CElement* node = head->GetNext();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetKind(), NodeKind::ElementNode);
    EXPECT_EQ(node->GetGroup(), 0x0010);
    EXPECT_EQ(node->GetElement(), 0x0010);
    EXPECT_EQ(node->GetVR(), VRCode::PN);
    EXPECT_EQ(node->GetLength(), 2);
    EXPECT_EQ(ValueOf(node), (std::vector<std::uint8_t>{'A', 'B', 0}));
    EXPECT_EQ(node->GetNext(), end);  // the same end node as before
    EXPECT_EQ(end->GetNext(), nullptr);
    EXPECT_EQ(head->SearchElement(0x0010, 0x0010), node);
}

// A series of creations and the list it must leave. A tag may appear several times in `created`
// but once in `expected`.
struct OrderCase : vesk::test::NamedCase {
    std::vector<TagId> created;  // in creation order; each gets its index as value
    std::vector<TagId> expected;
};

class ElementOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Ascending group, creation order within a group, one node per tag; a repeated
// tag replaces the value of its node.
TEST_P(ElementOrderTest, ListOrder)
{
    const OrderCase& c = GetParam();
    const auto head = CElement::NewList();
    // The creation index is stored as the value, so a node's value later tells which of several
    // creations of its tag it came from.
    for (std::size_t i = 0; i < c.created.size(); ++i) {
        ASSERT_TRUE(Create(head.get(), c.created[i], static_cast<std::uint32_t>(i)).IsSuccess());
    }
    EXPECT_EQ(ListTags(head.get()), c.expected);
    for (const TagId& tag : c.expected) {
        std::uint32_t last = 0;
        // Finds the last creation of the tag. In RepeatsInLastGroup, 0008,0010 is created at
        // indexes 0, 2 and 5, so its node must hold 5, while 0008,0020 from 1 and 3 must hold 3.
        for (std::size_t i = 0; i < c.created.size(); ++i) {
            if (c.created[i] == tag) last = static_cast<std::uint32_t>(i);
        }
        const CElement* node = head->SearchElement(tag.group, tag.element);
        ASSERT_NE(node, nullptr) << tag;
        EXPECT_EQ(U32ValueOf(node), last) << tag;
    }
}

// The cases separate rules that plain input would mix up. Element numbers are not sorted:
// 0002,0010 stays ahead of 0002,0000 if it came first. Groups compare as unsigned numbers: read as
// signed, 8000 would be negative and go before 0008, but here it follows 7FFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementOrderTest,
    ::testing::Values(
        OrderCase{"LowerGroupFirst", {{0x0010, 0x0010}, {0x0008, 0x0020}}, {{0x0008, 0x0020}, {0x0010, 0x0010}}},
        OrderCase{
            "CreationOrderWithinGroup", {{0x0008, 0x0020}, {0x0008, 0x0010}}, {{0x0008, 0x0020}, {0x0008, 0x0010}}},
        OrderCase{"InOrderAppends",
                  {{0x0002, 0x0000}, {0x0002, 0x0010}, {0x0008, 0x0005}, {0x0010, 0x0010}, {0x7FE0, 0x0010}},
                  {{0x0002, 0x0000}, {0x0002, 0x0010}, {0x0008, 0x0005}, {0x0010, 0x0010}, {0x7FE0, 0x0010}}},
        OrderCase{"RepeatsInLastGroup",
                  {{0x0008, 0x0010},
                   {0x0008, 0x0020},
                   {0x0008, 0x0010},
                   {0x0008, 0x0020},
                   {0x0008, 0x0030},
                   {0x0008, 0x0010}},
                  {{0x0008, 0x0010}, {0x0008, 0x0020}, {0x0008, 0x0030}}},
        OrderCase{"RepeatsInEarlierGroup",
                  {{0x0008, 0x0010},
                   {0x0008, 0x0020},
                   {0x0010, 0x0010},
                   {0x0008, 0x0010},
                   {0x0008, 0x0020},
                   {0x0010, 0x0010}},
                  {{0x0008, 0x0010}, {0x0008, 0x0020}, {0x0010, 0x0010}}},
        OrderCase{"ElementNumbersNotSorted",
                  {{0x0028, 0x0100},
                   {0x0028, 0x0010},
                   {0x0028, 0x0002},
                   {0x0028, 0x0010},
                   {0x0028, 0x0100},
                   {0x0028, 0x0011}},
                  {{0x0028, 0x0100}, {0x0028, 0x0010}, {0x0028, 0x0002}, {0x0028, 0x0011}}},
        OrderCase{"LowerGroupsAfterHigherOnes",
                  {{0x0010, 0x0010},
                   {0x0018, 0x0050},
                   {0x0028, 0x0010},
                   {0x0008, 0x0020},
                   {0x0008, 0x0010},
                   {0x0002, 0x0010},
                   {0x0020, 0x000D},
                   {0x0010, 0x0020},
                   {0x7FE0, 0x0010},
                   {0x0018, 0x0050},
                   {0x0028, 0x0011},
                   {0x0008, 0x0020},
                   {0x0002, 0x0000}},
                  {{0x0002, 0x0010},
                   {0x0002, 0x0000},
                   {0x0008, 0x0020},
                   {0x0008, 0x0010},
                   {0x0010, 0x0010},
                   {0x0010, 0x0020},
                   {0x0018, 0x0050},
                   {0x0020, 0x000D},
                   {0x0028, 0x0010},
                   {0x0028, 0x0011},
                   {0x7FE0, 0x0010}}},
        OrderCase{"GroupsCompareUnsigned",
                  {{0x8000, 0x0001},
                   {0x0008, 0x0010},
                   {0xFFFF, 0x0001},
                   {0x7FFF, 0x0001},
                   {0xFFFE, 0xE000},
                   {0x8000, 0x0000}},
                  {{0x0008, 0x0010},
                   {0x7FFF, 0x0001},
                   {0x8000, 0x0001},
                   {0x8000, 0x0000},
                   {0xFFFE, 0xE000},
                   {0xFFFF, 0x0001}}},
        // Head and end nodes also read (0000,0000) but are never taken for it.
        OrderCase{"TagZeroIsAnOrdinaryElement",
                  {{0x0008, 0x0010}, {0x0000, 0x0000}, {0x0000, 0x0000}, {0x0000, 0x0001}, {0x0000, 0x0000}},
                  {{0x0000, 0x0000}, {0x0000, 0x0001}, {0x0008, 0x0010}}},
        OrderCase{"TagZeroOnFreshList", {{0x0000, 0x0000}, {0x0000, 0x0000}}, {{0x0000, 0x0000}}}),
    vesk::test::CaseName());

// Many creations in a scrambled order with repeats, against a model of the
// list: a tag goes after the last element whose group is not greater, unless
// it is already there.
TEST(ElementTest, ScrambledCreationsMatchModel)
{
    const std::uint16_t groups[] = {0x0002, 0x0008, 0x0010, 0x0018, 0x0028, 0x7FE0, 0x8000, 0xFFFE};
    std::vector<TagId> model;
    std::vector<std::uint32_t> model_values;
    const auto head = CElement::NewList();
    // A fixed start value makes each run create the same series, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // The multiplication wraps around at 32 bits, which is defined for unsigned types. The tag
        // is taken from bits above the lowest eight, since the low bits of such a generator have
        // short periods.
        state = state * 1103515245u + 12345u;
        // Eight groups with 24 element numbers make at most 192 different tags, so at least 2808
        // of the 3000 creations are repeats. Insertion and replacement are both exercised in every
        // part of the list.
        const TagId tag{groups[(state >> 8) % 8], static_cast<std::uint16_t>((state >> 16) % 24)};
        ASSERT_TRUE(Create(head.get(), tag, i).IsSuccess());
        std::size_t at = 0;
        bool found = false;
        for (std::size_t k = 0; k < model.size(); ++k) {
            if (model[k] == tag) {
                model_values[k] = i;
                found = true;
                break;
            }
            // The model is kept in ascending group order, so the last match gives the place behind
            // all groups that are not greater. With groups 0002, 0008, 0010 in the model, a new
            // tag of group 0008 gets position 2, before 0010.
            if (model[k].group <= tag.group) at = k + 1;
        }
        if (!found) {
            // Tags and values are inserted at the same position so that index k means the same
            // element in both vectors.
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), tag);
            model_values.insert(model_values.begin() + static_cast<std::ptrdiff_t>(at), i);
        }
        // Comparing the whole list walks every node, so it is done after 500, 1000 and so on. That
        // is still close enough to show roughly when the list went wrong.
        if (i % 500 == 499) {
            ASSERT_EQ(ListTags(head.get()), model) << "after " << i + 1 << " creations";
        }
    }
    ASSERT_EQ(ListTags(head.get()), model);
    std::size_t k = 0;
    // The list was just asserted equal to the model, so k stays within `model_values`. This pass
    // checks that repeats updated the right node.
    for (const CElement* p = head->GetNext(); p->GetKind() == NodeKind::ElementNode; p = p->GetNext(), ++k) {
        EXPECT_EQ(U32ValueOf(p), model_values[k]) << model[k];
    }
}

TEST(ElementTest, RepeatedTagReplacesValueLengthAndVR)
{
    const auto head = CElement::NewList();
    const std::uint8_t two[] = {0x00, 0x02};
    const std::uint8_t four[] = {0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(head->CreateElement(0x0028, 0x0010, two, 2, VRCode::US).IsSuccess());
    CElement* node = head->SearchElement(0x0028, 0x0010);
    ASSERT_NE(node, nullptr);
    // Items can be given to an element of any VR; this one is US. It serves to show that a later
    // change of value leaves them alone.
    ASSERT_TRUE(node->InsertSequence(0).IsSuccess());
    CElement* item = node->zGetSequence(0);

    ASSERT_TRUE(head->CreateElement(0x0028, 0x0010, four, 4, VRCode::UL).IsSuccess());
    EXPECT_EQ(ListTags(head.get()), (std::vector<TagId>{{0x0028, 0x0010}}));
    // The repeated tag reuses its node, so a pointer that a caller got earlier still refers to the
    // element and now sees the new value.
    EXPECT_EQ(head->SearchElement(0x0028, 0x0010), node);
    EXPECT_EQ(node->GetLength(), 4);
    EXPECT_EQ(node->GetVR(), VRCode::UL);
    EXPECT_EQ(ValueOf(node), (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
    // Its items stay as they were.
    EXPECT_EQ(node->GetSequenceCount(), 1);
    EXPECT_EQ(node->zGetSequence(0), item);

    // A shorter value after a longer one: the zero byte follows the new bytes.
    ASSERT_TRUE(head->CreateElement(0x0028, 0x0010, two, 1, VRCode::US).IsSuccess());
    // One byte of `two` is stored, followed by the terminator. Without a fresh terminator the
    // second byte would still be 2, left from the four-byte value before.
    EXPECT_EQ(ValueOf(node), (std::vector<std::uint8_t>{0x00, 0}));
    EXPECT_EQ(node->GetLength(), 1);
}

struct ValueCase : vesk::test::NamedCase {
    std::int64_t length;
    bool null_data;
    std::vector<std::uint8_t> expected;  // value bytes with the trailing zero
    std::int64_t kept = length;          // the length the node then reports
};

class ElementValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ElementValueTest, ValueIsBytesThenZero)
{
    const ValueCase& c = GetParam();
    const std::uint8_t data[] = {'a', 0xFF, 'c', 'd'};
    const void* source = c.null_data ? nullptr : data;

    // Through CreateElement on a list, and through SetValue on a node holding
    // a longer value.
    const auto head = CElement::NewList();
    ASSERT_TRUE(head->CreateElement(0x0008, 0x0060, source, c.length, VRCode::CS).IsSuccess());
    const CElement* created = head->SearchElement(0x0008, 0x0060);
    ASSERT_NE(created, nullptr);

    CElement node(NodeKind::ElementNode);
    node.SetValue("0123456789", 10);
    node.SetValue(source, c.length);

    for (const CElement* n : {created, static_cast<const CElement*>(&node)}) {
        EXPECT_EQ(n->GetLength(), c.kept);
        std::vector<std::uint8_t> value = ValueOf(n);
        if (c.null_data) {
            // Only the terminator is defined here, not the content.
            ASSERT_EQ(value.size(), c.expected.size());
            EXPECT_EQ(value.back(), 0);
        } else {
            EXPECT_EQ(value, c.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementValueTest,
                         ::testing::Values(ValueCase{"Undefined", -1, false, {0}}, ValueCase{"Empty", 0, false, {0}},
                                           // Any negative length is the undefined one.
                                           ValueCase{"OtherNegative", -5, false, {0}, -1},
                                           ValueCase{"ThreeBytes", 3, false, {'a', 0xFF, 'c', 0}},
                                           ValueCase{"FourBytes", 4, false, {'a', 0xFF, 'c', 'd', 0}},
                                           ValueCase{"NullDataUndefined", -1, true, {0}},
                                           ValueCase{"NullDataFourBytes", 4, true, {0, 0, 0, 0, 0}}),
                         vesk::test::CaseName());

// The accessors by type read a value as its byte order and padding say.
struct TypedCase : vesk::test::NamedCase {
    std::string bytes;
    vesk::ByteOrder order;
    std::optional<std::uint16_t> word;
    std::optional<long> integer;
    std::optional<double> decimal;
    // The value without its trailing padding, be it a space or a NUL. A leading space is kept.
    std::string text;
};

class ElementTypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ElementTypedTest, ValueReadByItsType)
{
    const TypedCase& c = GetParam();
    CTag record;
    // The element is created from a record because that carries a byte order; the overload taking
    // separate arguments has no parameter for one.
    record.SetKind(TagKind::Element);
    record.SetGroup(0x0028);
    record.SetElement(0x0010);
    // The size is passed along so that zero bytes within the value, as in "\x00\x02", are stored
    // as well.
    record.SetValue(c.bytes.data(), static_cast<int>(c.bytes.size()));
    record.SetByteOrder(c.order);
    const auto head = CElement::NewList();
    CElement* e = nullptr;
    ASSERT_TRUE(head->CreateElement(record, &e).IsSuccess());
    EXPECT_EQ(e->GetByteOrder(), c.order);
    EXPECT_EQ(e->GetUint16(), c.word);
    EXPECT_EQ(e->GetInteger(), c.integer);
    // Exact equality is meant: -150 is exact in binary, and 1.2 must round to the same double as
    // the literal.
    EXPECT_EQ(e->GetDecimal(), c.decimal);
    EXPECT_EQ(e->GetText(), c.text);
}

using vesk::ByteOrder;
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementTypedTest,
    ::testing::Values(
        TypedCase{
            "LittleEndianWord", std::string("\x00\x02", 2), ByteOrder::Little, 512, {}, {}, std::string("\x00\x02", 2)},
        TypedCase{"BigEndianWord", std::string("\x00\x02", 2), ByteOrder::Big, 2, {}, {}, std::string("\x00\x02", 2)},
        TypedCase{"FirstOfSeveralWords", "\x01\x02\x03\x04", ByteOrder::Big, 0x0102, {}, {}, "\x01\x02\x03\x04"},
        TypedCase{"OneByteHasNoWord", "7", ByteOrder::Little, {}, 7, 7.0, "7"},
        TypedCase{"EmptyValue", "", ByteOrder::Little, {}, {}, {}, ""},
        TypedCase{"IntegerStringPadded", " 12 ", ByteOrder::Little, 0x3120, 12, 12.0, " 12"},
        TypedCase{"SignedIntegerThenMore", "-3\\4", ByteOrder::Little, 0x332D, -3, -3.0, "-3\\4"},
        TypedCase{"NoNumber", "AB", ByteOrder::Little, 0x4241, {}, {}, "AB"},
        TypedCase{"DecimalFirstValue", "-1.5e2\\7 ", ByteOrder::Little, 0x312D, -1, -150.0, "-1.5e2\\7"},
        TypedCase{"TextPaddedWithNul", std::string("1.2\0", 4), ByteOrder::Little, 0x2E31, 1, 1.2, "1.2"}),
    vesk::test::CaseName());

// A head node keeps its list's insertion state where a value would go; given
// a value after all, it keeps both.
TEST(ElementTest, HeadGivenAValueKeepsItsListInOrder)
{
    const auto head = CElement::NewList();
    ASSERT_TRUE(head->CreateElement(0x0010, 0x0010, "AB", 2, VRCode::PN).IsSuccess());
    // Set between two insertions, so the three that follow have to work without the state that was
    // in the value's place: one at the end of the last group, one in a lower group at the front
    // and one more at the end.
    head->SetValue("0123456789", 10);
    ASSERT_TRUE(head->CreateElement(0x0010, 0x0020, "CD", 2, VRCode::LO).IsSuccess());
    ASSERT_TRUE(head->CreateElement(0x0008, 0x0060, "MR", 2, VRCode::CS).IsSuccess());
    ASSERT_TRUE(head->CreateElement(0x0010, 0x0030, "EF", 2, VRCode::DA).IsSuccess());
    // Group and element are packed into one number, group in the upper half, so 0008,0060 becomes
    // 0x00080060 and the whole order can be compared at once.
    std::vector<std::uint32_t> tags;
    for (const CElement* p = head->GetNext(); p->GetKind() == NodeKind::ElementNode; p = p->GetNext())
        tags.push_back(static_cast<std::uint32_t>(p->GetGroup()) << 16 | p->GetElement());
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{0x00080060, 0x00100010, 0x00100020, 0x00100030}));
    // Reading the value as a C string works because a zero byte follows its ten characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head->GetValue())), "0123456789");
}

TEST(ElementTest, ValueIsCopiedFromCaller)
{
    std::uint8_t data[] = {1, 2, 3};
    const auto head = CElement::NewList();
    ASSERT_TRUE(head->CreateElement(0x0020, 0x0013, data, 3, VRCode::IS).IsSuccess());
    // If the node kept a pointer to the caller's array instead of its own bytes, the value would
    // now start with 9.
    data[0] = 9;
    EXPECT_EQ(ValueOf(head->SearchElement(0x0020, 0x0013)), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

// CreateElement tells which node got the value, for a new tag and for one
// already in the list, and keeps only `length` bytes.
TEST(ElementTest, CreateElementReportsNode)
{
    const auto head = CElement::NewList();
    // An element of a higher group is there first, so the next creation is a true insertion in
    // front of it and not an append.
    ASSERT_TRUE(Create(head.get(), {0x0010, 0x0010}, 7).IsSuccess());

    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    CElement* node = nullptr;
    ASSERT_TRUE(head->CreateElement(0x0008, 0x0016, bytes, 4, VRCode::UI, &node).IsSuccess());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, head->SearchElement(0x0008, 0x0016));
    EXPECT_EQ(node->GetLength(), 4);
    EXPECT_EQ(node->GetVR(), VRCode::UI);
    EXPECT_EQ(ValueOf(node), (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(ListTags(head.get()), (std::vector<TagId>{{0x0008, 0x0016}, {0x0010, 0x0010}}));

    CElement* again = nullptr;
    // The bytes are given but the length is -1, so they are ignored: the node keeps its place,
    // takes the new VR and length, and its value shrinks to the zero byte.
    ASSERT_TRUE(head->CreateElement(0x0008, 0x0016, bytes, -1, VRCode::SQ, &again).IsSuccess());
    EXPECT_EQ(again, node);
    EXPECT_EQ(node->GetLength(), -1);
    EXPECT_EQ(node->GetVR(), VRCode::SQ);
    EXPECT_EQ(ValueOf(node), std::vector<std::uint8_t>{0});

    // The highest group so far, so the node is appended; its successor must then be the end node.
    CElement* appended = nullptr;
    ASSERT_TRUE(head->CreateElement(0x7FE0, 0x0010, bytes, 1, VRCode::OB, &appended).IsSuccess());
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->GetGroup(), 0x7FE0);
    EXPECT_EQ(appended->GetNext()->GetKind(), NodeKind::EndNode);
    EXPECT_EQ(ValueOf(appended), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(ListTags(head.get()), (std::vector<TagId>{{0x0008, 0x0016}, {0x0010, 0x0010}, {0x7FE0, 0x0010}}));
}

TEST(ElementTest, CreateElementOnlyOnHeadNodes)
{
    const auto head = CElement::NewList();
    ASSERT_TRUE(Create(head.get(), {0x0008, 0x0020}, 1).IsSuccess());
    ASSERT_TRUE(Create(head.get(), {0x0010, 0x0010}, 2).IsSuccess());
    CElement* element = head->SearchElement(0x0008, 0x0020);
    CElement* end = EndOf(head.get());
    ASSERT_NE(element, nullptr);
    ASSERT_NE(end, nullptr);

    // Neither kind of node heads a list, although the element is a member of one. Both overloads
    // must refuse before anything is changed.
    for (CElement* target : {element, end}) {
        const CResult result = Create(target, {0x0008, 0x0030}, 3);
        EXPECT_EQ(result.GetCode(), 4);
        // An ASSERT because the next line takes the first message by index.
        ASSERT_EQ(result.GetMessages().size(), 1u);
        EXPECT_STREQ(result.GetMessages()[0].GetText(), vesk::text::kNotHeadNode);

        CTag record;
        record.SetGroup(0x0008);
        record.SetElement(0x0020);
        record.SetValue("\x01", 1);
        // Starts as null and must still be null afterwards: a refused creation reports no node.
        CElement* out = nullptr;
        const CResult from_record = target->CreateElement(record, &out);
        EXPECT_EQ(from_record.GetCode(), 4);
        EXPECT_EQ(from_record.GetFirstMessage(), vesk::text::kNotHeadNode);
        EXPECT_EQ(out, nullptr);
    }
    // The first overload was tried with a new tag, which would show here as a third entry. The
    // record carried a tag already in the list, which would show below as a changed value or VR.
    EXPECT_EQ(ListTags(head.get()), (std::vector<TagId>{{0x0008, 0x0020}, {0x0010, 0x0010}}));
    EXPECT_EQ(U32ValueOf(element), 1u);
    EXPECT_EQ(element->GetVR(), VRCode::UL);
    EXPECT_EQ(element->GetSequenceCount(), 0);
}

// A head node that was never linked to an end node has nowhere to put a tag.
TEST(ElementTest, CreateElementWithoutEndNodeFails)
{
    // Built directly, not by NewList, so it has no successor. New elements are linked in ahead of
    // an end node, and here there is none.
    CElement head(NodeKind::HeadNode);
    const CResult result = Create(&head, {0x0008, 0x0020}, 1);
    EXPECT_EQ(result.GetCode(), 4);
    ASSERT_EQ(result.GetMessages().size(), 1u);
    EXPECT_STREQ(result.GetMessages()[0].GetText(), vesk::text::kNoEndNode);
    // The refusal also leaves the head as it was, with no half-linked node behind it.
    EXPECT_EQ(head.GetNext(), nullptr);

    CTag record;
    record.SetGroup(0x0008);
    record.SetElement(0x0020);
    EXPECT_EQ(head.CreateElement(record).GetFirstMessage(), vesk::text::kNoEndNode);
    EXPECT_EQ(head.GetNext(), nullptr);
}

// Item i is the head node of an empty list of its own.
void ExpectEmptyItem(const CElement* item)
{
    // ASSERT in a helper leaves just the helper, not the calling test. It keeps the two lines
    // below from using a null pointer.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), NodeKind::HeadNode);
    EXPECT_TRUE(ListTags(item).empty());
}

// One check for insertion and removal alike: a bad index gives code 4 and exactly one message.
void ExpectBadIndex(const CResult& result)
{
    EXPECT_EQ(result.GetCode(), 4);
    ASSERT_EQ(result.GetMessages().size(), 1u);
    EXPECT_STREQ(result.GetMessages()[0].GetText(), vesk::text::kBadItemIndex);
}

TEST(ElementTest, InsertSequenceAtEndAndFront)
{
    CElement element(NodeKind::ElementNode);
    ASSERT_TRUE(element.InsertSequence(0).IsSuccess());
    EXPECT_EQ(element.GetSequenceCount(), 1);
    CElement* first = element.zGetSequence(0);
    ExpectEmptyItem(first);

    const CResult appended = element.InsertSequence(1);
    EXPECT_TRUE(appended.IsSuccess());
    EXPECT_TRUE(appended.GetMessages().empty());
    CElement* second = element.zGetSequence(1);
    ExpectEmptyItem(second);
    EXPECT_EQ(element.zGetSequence(0), first);
    EXPECT_NE(second, first);

    // With two items the valid positions for an insertion are 0, 1 and 2, the last being an
    // append. Position 3 would leave a gap and is refused, as is a negative one.
    ExpectBadIndex(element.InsertSequence(3));
    ExpectBadIndex(element.InsertSequence(-1));
    // A refused insertion changes neither the count nor the items.
    EXPECT_EQ(element.GetSequenceCount(), 2);
    EXPECT_EQ(element.zGetSequence(0), first);
    EXPECT_EQ(element.zGetSequence(1), second);

    // The existing items move up by one index but stay the same objects, so `first` is now found
    // at 1 and `second` at 2.
    ASSERT_TRUE(element.InsertSequence(0).IsSuccess());
    EXPECT_EQ(element.GetSequenceCount(), 3);
    CElement* front = element.zGetSequence(0);
    ExpectEmptyItem(front);
    EXPECT_NE(front, first);
    EXPECT_NE(front, second);
    EXPECT_EQ(element.zGetSequence(1), first);
    EXPECT_EQ(element.zGetSequence(2), second);

    // Insertion in the middle.
    ASSERT_TRUE(element.InsertSequence(2).IsSuccess());
    // The order is now front, first, the new item, second; index 2 holds the new one.
    EXPECT_EQ(element.GetSequenceCount(), 4);
    EXPECT_EQ(element.zGetSequence(0), front);
    EXPECT_EQ(element.zGetSequence(1), first);
    EXPECT_EQ(element.zGetSequence(3), second);

    // With four items the last valid index is 3, so 4 is the nearest one past the end.
    for (int index : {-1, 4, 100}) EXPECT_EQ(element.zGetSequence(index), nullptr) << index;
}

TEST(ElementTest, ItemsHoldListsOfTheirOwn)
{
    CElement element(NodeKind::ElementNode);
    ASSERT_TRUE(element.InsertSequence(0).IsSuccess());
    ASSERT_TRUE(element.InsertSequence(1).IsSuccess());
    CElement* a = element.zGetSequence(0);
    CElement* b = element.zGetSequence(1);
    // The creations alternate between the two items, a, b, a. If the lists shared any insertion
    // state, the third one would end up in the wrong list or place.
    ASSERT_TRUE(Create(a, {0x0008, 0x1150}, 1).IsSuccess());
    ASSERT_TRUE(Create(b, {0x0008, 0x1155}, 2).IsSuccess());
    ASSERT_TRUE(Create(a, {0x0008, 0x0100}, 3).IsSuccess());
    EXPECT_EQ(ListTags(a), (std::vector<TagId>{{0x0008, 0x1150}, {0x0008, 0x0100}}));
    EXPECT_EQ(ListTags(b), (std::vector<TagId>{{0x0008, 0x1155}}));
}

TEST(ElementTest, RemoveSequenceClosesTheGap)
{
    CElement element(NodeKind::ElementNode);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(element.InsertSequence(i).IsSuccess());
    CElement* item1 = element.zGetSequence(1);
    CElement* item2 = element.zGetSequence(2);
    // Gives the last item some content, to show that moving down an index does not touch what it
    // holds.
    ASSERT_TRUE(Create(item2, {0x0010, 0x0010}, 5).IsSuccess());

    // Removing the first item moves the other two from 1 and 2 to 0 and 1; the pointers to them
    // stay good.
    const CResult removed = element.RemoveSequence(0);
    EXPECT_TRUE(removed.IsSuccess());
    EXPECT_TRUE(removed.GetMessages().empty());
    EXPECT_EQ(element.GetSequenceCount(), 2);
    EXPECT_EQ(element.zGetSequence(0), item1);
    EXPECT_EQ(element.zGetSequence(1), item2);
    EXPECT_EQ(ListTags(item2), (std::vector<TagId>{{0x0010, 0x0010}}));

    // Two items are left, so index 2 is one past the last. An insertion would accept it as an
    // append, but there is nothing there to remove.
    ExpectBadIndex(element.RemoveSequence(2));
    ExpectBadIndex(element.RemoveSequence(-1));
    EXPECT_EQ(element.GetSequenceCount(), 2);
    EXPECT_EQ(element.zGetSequence(0), item1);
    EXPECT_EQ(element.zGetSequence(1), item2);

    ASSERT_TRUE(element.RemoveSequence(1).IsSuccess());
    EXPECT_EQ(element.zGetSequence(0), item1);
    ASSERT_TRUE(element.RemoveSequence(0).IsSuccess());
    EXPECT_EQ(element.GetSequenceCount(), 0);
    // With no items even index 0 is out of range, and it fails in the same way.
    ExpectBadIndex(element.RemoveSequence(0));
}

TEST(ElementTest, SearchElementStaysInItsList)
{
    const auto root = CElement::NewList();
    ASSERT_TRUE(Create(root.get(), {0x0008, 0x0016}, 1).IsSuccess());
    ASSERT_TRUE(Create(root.get(), {0x0008, 0x1140}, 0, VRCode::SQ).IsSuccess());
    ASSERT_TRUE(Create(root.get(), {0x0028, 0x0010}, 2).IsSuccess());
    CElement* sequence = root->SearchElement(0x0008, 0x1140);
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(sequence->InsertSequence(0).IsSuccess());
    CElement* item = sequence->zGetSequence(0);
    ASSERT_TRUE(Create(item, {0x0008, 0x1150}, 3).IsSuccess());
    // The same tag exists in the root list with the value 2 and in the item with 4, so the value
    // tells which list a search looked in.
    ASSERT_TRUE(Create(item, {0x0028, 0x0010}, 4).IsSuccess());

    const CElement* top = root->SearchElement(0x0028, 0x0010);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(U32ValueOf(top), 2u);
    EXPECT_EQ(root->SearchElement(0x0008, 0x1150), nullptr);  // only inside the item
    EXPECT_EQ(root->SearchElement(0x0010, 0x0010), nullptr);
    EXPECT_EQ(root->SearchElement(0x0000, 0x0000), nullptr);  // head and end are not elements

    const CElement* nested = item->SearchElement(0x0028, 0x0010);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(U32ValueOf(nested), 4u);
    EXPECT_EQ(item->SearchElement(0x0008, 0x0016), nullptr);

    // From an element node: that node and the rest of its list only.
    EXPECT_EQ(sequence->SearchElement(0x0008, 0x1140), sequence);
    // The search goes forward from the node it is called on: it finds what comes later, and
    // 0008,0016, which comes earlier in the same list, stays out of reach.
    EXPECT_EQ(sequence->SearchElement(0x0028, 0x0010), top);
    EXPECT_EQ(sequence->SearchElement(0x0008, 0x0016), nullptr);
    EXPECT_EQ(EndOf(root.get())->SearchElement(0x0028, 0x0010), nullptr);
}

// A tree of several levels takes its storage in a few blocks, far fewer than
// its nodes, and gives every one back when its root goes; an item removed on
// its own leaves the tree.
TEST(ElementTest, DestroyingTreeFreesEveryNode)
{
    // Taken before the first node exists. The inner block then destroys the root, and with it the
    // tree, before the counter is compared again.
    const long before = live_blocks.load();
    {
        auto root = CElement::NewList();
        for (std::uint16_t e = 1; e <= 20; ++e) {
            // 64 bytes are far more than the eight a value slot holds inside the node, so these
            // values need storage outside it and the count covers that as well.
            const std::string text(64, static_cast<char>('a' + e));
            root->CreateElement(0x0010, e, text.data(), static_cast<int>(text.size()), VRCode::LO);
        }
        CElement* sequence = nullptr;
        root->CreateElement(0x0040, 0x0275, nullptr, -1, VRCode::SQ, &sequence);
        for (int i = 0; i < 4; ++i) {
            sequence->InsertSequence(i);
            CElement* item = sequence->zGetSequence(i);
            Create(item, {0x0008, 0x1150}, 1);
            CElement* inner = nullptr;
            item->CreateElement(0x0008, 0x1155, nullptr, -1, VRCode::SQ, &inner);
            inner->InsertSequence(0);
            Create(inner->zGetSequence(0), {0x0028, 0x0010}, 2);
            // The second inner item stays empty, so the tree also holds lists that consist of
            // nothing but head and end.
            inner->InsertSequence(1);
        }
        CElement* removed = sequence->zGetSequence(3);
        sequence->RemoveSequence(3);
        EXPECT_EQ(sequence->GetSequenceCount(), 3);
        // `removed` is used for comparison alone. Its item has left the tree, so it must not be
        // followed any more.
        EXPECT_NE(sequence->zGetSequence(2), removed);
        // 21 elements and 4 items of 3 lists with 4 elements: 65 nodes.
        EXPECT_EQ(ListTags(root.get()).size(), 21u);
        // Measured while the tree is alive. If each node or each long value took a block of its
        // own, the number would be well above this limit.
        EXPECT_LT(live_blocks.load() - before, 25);
    }
    // An exact match: a block left behind makes the counter higher, and one released twice makes
    // it lower if the program survives it.
    EXPECT_EQ(live_blocks.load(), before);
}

TEST(ElementTest, LongListIsDestroyed)
{
    const long before = live_blocks.load();
    {
        auto root = CElement::NewList();
        // The counter has 32 bits because a 16-bit one would wrap to 0 and never reach 0x10000.
        // Steps of 2 give 0x8000 groups in ascending order, so each element is appended at the
        // end.
        for (std::uint32_t g = 0; g < 0x10000; g += 2) {
            Create(root.get(), {static_cast<std::uint16_t>(g), 0x0010}, g);
        }
        EXPECT_EQ(ListTags(root.get()).size(), 0x8000u);
        EXPECT_LT(live_blocks.load() - before, 64) << "32,768 nodes";
    }
    // Reaching this line matters as much as the number: a destruction that called itself along the
    // links would be 32,768 calls deep for this list.
    EXPECT_EQ(live_blocks.load(), before);
}

}  // namespace
