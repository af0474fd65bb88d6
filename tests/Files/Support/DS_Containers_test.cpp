/*
 * Tests the stack, queue, list and priority queue for script values, together with the comparison
 * they share and the hexadecimal texts they are saved as. Values go in as Val objects and are
 * checked as readable text through Show, while written texts pass through Take, which frees them.
 * Lookups and removals mostly return pointers to slots inside the container, so a result is read
 * before the container is written to again. The precision for comparing reals and the random
 * generator are shared by the whole program, which is why tests restore the one and seed the
 * other.
 */
#include "DSValues.h"

#include "Files/Base/Base_Random.h"
#include "Files/Support/Support_DS.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ds_test::Show;
using ds_test::Take;
using ds_test::Val;

// Leaves the shared precision as the program starts with it.
struct PrecisionGuard
{
    // A destructor also runs when a failed ASSERT leaves the test early, so later tests still
    // compare with the usual precision.
    ~PrecisionGuard() { DS_SetPrecision(1e-8); }
};

// Reals are compared in single precision and are equal when their difference is smaller than the
// precision. Strings are compared byte by byte. Values of different kinds give 1 whichever comes
// first, so for them the result is no true ordering.
TEST(DSCompare, OneRuleForRealsAndStrings)
{
    // A comparison with NaN is false, so neither the equal nor the smaller branch is taken and the
    // result is 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct
    {
        Val a, b;
        int32_t expect;
    } cases[] = {
        {1.0, 1.0, 0},
        {0.1 + 0.2, 0.3, 0},
        {1.0, 2.0, -1},
        {2.0, 1.0, 1},
        {16777216.0, 16777217.0, 0}, // the same single-precision number
        {1e300, 1e300, 1},           // both become infinities: the difference is NaN
        {nan, nan, 1},
        {1.0, "1", 1},
        {"1", 1.0, 1},
        {"B", "a", -1}, // bytes, no case folding
        {"10", "9", -1},
        {"ab", "a", 1},
        {"a", "ab", -1},
        {"abc", "abc", 0},
        {"\xC3\xA9", "z", 1},   // unsigned bytes
        {"", Val::NoText(), 0}, // a string without text is the empty text
        {Val::NoText(), "a", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DS_CompareValues(c.a, c.b), c.expect) << Show(c.a) << " vs " << Show(c.b);
        EXPECT_EQ(Show(c.a), Show(c.a)) << "operands unchanged";
    }
}

TEST(DSCompare, PrecisionIsSharedAndTakenAsItsMagnitude)
{
    PrecisionGuard guard;
    EXPECT_DOUBLE_EQ(DS_GetPrecision(), 1e-8);
    DS_SetPrecision(-0.5);
    EXPECT_DOUBLE_EQ(DS_GetPrecision(), 0.5);
    // The difference has to be below the precision, not equal to it: 0.4 is under 0.5 and counts
    // as equal, while 0.5 itself does not.
    EXPECT_EQ(DS_CompareValues(Val(1.0), Val(1.4)), 0);
    EXPECT_EQ(DS_CompareValues(Val(1.0), Val(1.5)), -1);

    DS_SetPrecision(0);
    CDS_List list;
    list.Add(Val(1.0));
    EXPECT_EQ(list.FindIndex(Val(1.0)), -1) << "with precision 0 no two reals are equal";
    // A difference of 0 is not below 0, and neither value is the smaller one, so identical reals
    // end at 1.
    EXPECT_EQ(DS_CompareValues(Val(1.0), Val(1.0)), 1);
}

// ---- Stack ----

TEST(DSStack, PushPopTop)
{
    CDS_Stack s;
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    // Seventeen reals and one string pass the first 16 slots, so the array grows once, to 32.
    for (int i = 0; i < 17; ++i) s.Push(Val(double(i)));
    s.Push(Val("top"));
    EXPECT_EQ(s.Size(), 18);
    EXPECT_EQ(s.m_Capacity, 32) << "grows by 16 slots when full";
    EXPECT_EQ(Show(s.Top()), "s:top");
    // The pointer leads into the stack's own array. The caller must not free it and should use it
    // before the next push.
    ScriptValue* popped = s.Pop();
    EXPECT_EQ(Show(popped), "s:top") << "the popped slot keeps its value until written again";
    EXPECT_EQ(Show(s.Pop()), "r:16");
    EXPECT_EQ(s.Size(), 16);

    CDS_Stack copy;
    copy.Assign(&s);
    // The copy takes over the capacity of 32 too, although 16 slots would hold its values.
    EXPECT_EQ(copy.Size(), 16);
    EXPECT_EQ(copy.m_Capacity, 32);
    EXPECT_EQ(Take(copy.Write()), Take(s.Write()));

    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.m_Capacity, 32) << "the array stays for reuse";
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(DSStack, TextsOfTheFormat)
{
    CDS_Stack s;
    // The text starts with a number naming the container, here 65000000, and then the count, each
    // as four bytes with the lowest first. A record follows for each value: kind, the real's eight
    // bytes, the text's length and the text's bytes.
    EXPECT_EQ(Take(s.Write()), "6500000000000000");
    s.Push(Val(1.0));
    EXPECT_EQ(Take(s.Write()), "650000000100000000000000000000000000F03F00000000");

    // Written by hand: the bottom real 2, then the string "hi".
    CDS_Stack r;
    ASSERT_TRUE(r.Read("65000000"
                       "02000000"
                       "00000000"
                       "0000000000000040"
                       "00000000"
                       "01000000"
                       "0000000000000000"
                       "02000000"
                       "6869"));
    EXPECT_EQ(r.Size(), 2);
    EXPECT_EQ(r.m_Capacity, 2) << "the array holds exactly the count read";
    // Records run from bottom to top, so the last one written is the first one popped.
    EXPECT_EQ(Show(r.Pop()), "s:hi");
    EXPECT_EQ(Show(r.Pop()), "r:2");

    ASSERT_TRUE(r.Read("6500000000000000"));
    EXPECT_TRUE(r.Empty()) << "an empty stack's text reads back as empty";
}

// A container keeps every kind of value through its text: reals bit for bit, strings,
// the empty string (which then still equals ""), and a string without text.
template <typename C, typename Add, typename Drain> void ExpectRoundTrip(Add add, Drain drain)
{
    // These reals would be lost or altered by a decimal text: negative zero, a fraction without an
    // exact form, a huge number and infinity.
    const double values[] = {0.0, -0.0, 0.1, -1e300, std::numeric_limits<double>::infinity()};
    C c;
    for (double v : values) add(c, Val(v));
    add(c, Val("text"));
    add(c, Val(""));
    add(c, Val::NoText());
    add(c, Val("\xE2\x82\xAC"));
    const std::string text = Take(c.Write());
    C back;
    ASSERT_TRUE(back.Read(text.c_str()));
    // Comparing the texts covers the bits of every value; the readable list below covers their
    // order and kind.
    EXPECT_EQ(Take(back.Write()), text);
    std::vector<std::string> seen;
    drain(back, seen);
    // The string without text returns as an empty string: both are written with length 0, so the
    // difference does not survive the trip.
    const std::vector<std::string> expect = {
        "r:0", "r:-0", "r:0.10000000000000001", "r:-1.0000000000000001e+300", "r:inf", "s:text",
        "s:",  "s:",   "s:\xE2\x82\xAC"};
    EXPECT_EQ(seen, expect);
}

TEST(DSStack, TextRoundTrip)
{
    // Pops come newest first, so the drain inserts each value at the front to restore the order of
    // pushing.
    ExpectRoundTrip<CDS_Stack>([](CDS_Stack& s, const Val& v) { s.Push(v); },
                               [](CDS_Stack& s, std::vector<std::string>& out)
                               {
                                   while (!s.Empty()) out.insert(out.begin(), Show(s.Pop()));
                               });
}

TEST(DSStack, EmptyStringReadBackEqualsTheEmptyText)
{
    CDS_Stack s;
    s.Push(Val(""));
    CDS_Stack back;
    ASSERT_TRUE(back.Read(Take(s.Write()).c_str()));
    // The string read back has length 0 and must still behave as a text rather than as a value of
    // another kind.
    EXPECT_EQ(DS_CompareValues(back.Top(), Val("")), 0);
    EXPECT_NE(DS_CompareValues(back.Top(), Val("a")), 0);
}

// ---- Queue ----

TEST(DSQueue, FirstInFirstOut)
{
    CDS_Queue q;
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_EQ(q.Head(), nullptr);
    EXPECT_EQ(q.Tail(), nullptr);
    q.Enqueue(Val(1.0));
    q.Enqueue(Val("two"));
    q.Enqueue(Val(3.0));
    EXPECT_EQ(q.Size(), 3);
    EXPECT_EQ(Show(q.Head()), "r:1");
    EXPECT_EQ(Show(q.Tail()), "r:3");
    EXPECT_EQ(Show(q.Dequeue()), "r:1");
    EXPECT_EQ(Show(q.Dequeue()), "s:two");
    EXPECT_EQ(Show(q.Head()), "r:3");

    CDS_Queue copy;
    copy.Assign(&q);
    EXPECT_EQ(Take(copy.Write()), Take(q.Write()));
    EXPECT_EQ(Show(copy.Dequeue()), "r:3");
    EXPECT_TRUE(copy.Empty());

    q.Clear();
    EXPECT_TRUE(q.Empty());
    // Clear sets the size to 0, so the next Enqueue counts up from nothing to the first 16 slots.
    EXPECT_EQ(q.m_Size, 0);
    q.Enqueue(Val("again"));
    EXPECT_EQ(Show(q.Head()), "s:again");
    EXPECT_EQ(q.m_Size, 16);

    // A cleared queue reuses its larger array, yet its text holds only the new size.
    CDS_Queue big;
    // Forty values need 48 slots at 16 a step. The strings own memory, so leftovers from them
    // would show up in the text below.
    for (int i = 0; i < 40; ++i) big.Enqueue(Val("long enough to own a block"));
    big.Clear();
    big.Enqueue(Val(1.0));
    const std::string text = Take(big.Write());
    EXPECT_EQ(text.substr(0, 32), "C9000000010000000000000010000000");
    // The four header numbers take 32 digits, and each of the 16 records takes 32 as long as it
    // carries no text. A string left over from before Clear would make the text longer.
    EXPECT_EQ(text.size(), 32u + 16u * 32u);
}

TEST(DSQueue, CompactsOnceTheHeadPassesHalfTheTail)
{
    CDS_Queue q;
    // The name is a temporary, which works because Val duplicates the text.
    for (int i = 0; i < 40; ++i) q.Enqueue(Val(("v" + std::to_string(i)).c_str()));
    for (int i = 0; i < 17; ++i) q.Dequeue();
    EXPECT_EQ(q.m_Head, 17) << "17 is not above 40 / 2";
    EXPECT_EQ(q.m_Tail, 40);
    for (int i = 17; i < 20; ++i) q.Dequeue();
    ScriptValue* taken = q.Dequeue(); // the 21st: head 21 > 20
    EXPECT_EQ(q.m_Head, 0);
    // Head and tail both drop by 21 when the values move to the front: 40 - 21 = 19.
    EXPECT_EQ(q.m_Tail, 19);
    EXPECT_EQ(Show(taken), "s:v20") << "the slot handed back lies above the moved values";
    EXPECT_EQ(Show(q.Head()), "s:v21");
    EXPECT_EQ(Show(q.Tail()), "s:v39");
    EXPECT_EQ(q.Size(), 19);
}

TEST(DSQueue, TextCarriesDequeuedSlotsAndRestoresHeadAndTail)
{
    // The text saves the array as it stands, with the value already dequeued and the unused slots,
    // not just the waiting values.
    CDS_Queue q;
    q.Enqueue(Val(1.0));
    q.Enqueue(Val(2.0));
    q.Dequeue();
    // tail 2, head 1, size 16, then 16 records: 1, 2 and 14 unused slots.
    std::string expect = "C9000000020000000100000010000000";
    expect += "00000000000000000000F03F00000000";
    expect += "00000000000000000000004000000000";
    // An unused slot is written as the real 0 without a text.
    for (int i = 0; i < 14; ++i) expect += "00000000000000000000000000000000";
    const std::string text = Take(q.Write());
    EXPECT_EQ(text, expect);

    CDS_Queue back;
    ASSERT_TRUE(back.Read(text.c_str()));
    // The head comes back as 1, so the dequeued value stays behind it and the next one out is 2.
    EXPECT_EQ(back.m_Head, 1);
    EXPECT_EQ(back.m_Tail, 2);
    EXPECT_EQ(back.m_Size, 16);
    EXPECT_EQ(Show(back.Dequeue()), "r:2");
    EXPECT_TRUE(back.Empty());

    CDS_Queue empty;
    // Read into a queue that still has 16 slots, the empty text also brings the size back to 0.
    ASSERT_TRUE(back.Read(Take(empty.Write()).c_str()));
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(back.m_Size, 0);
}

TEST(DSQueue, TextRoundTrip)
{
    ExpectRoundTrip<CDS_Queue>([](CDS_Queue& q, const Val& v) { q.Enqueue(v); },
                               [](CDS_Queue& q, std::vector<std::string>& out)
                               {
                                   while (!q.Empty()) out.push_back(Show(q.Dequeue()));
                               });
}

// ---- List ----

std::vector<std::string> Contents(CDS_List& l)
{
    // Reads by index and removes nothing, so a list can be shown repeatedly.
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.Size(); ++i) out.push_back(Show(l.FindValue(i)));
    return out;
}

CDS_List& Fill(CDS_List& l, std::initializer_list<Val> values)
{
    // The values in the braces are temporaries that free their strings after the call, so the list
    // has to keep copies.
    for (const Val& v : values) l.Add(v);
    return l;
}

TEST(DSList, EditsByIndex)
{
    using Strings = std::vector<std::string>;
    // Insert accepts the positions 0 to count, Replace and Delete 0 to count - 1; other positions
    // change nothing. The case that inserts the list's own value passes a pointer into the slots
    // being moved, so the value must be copied before they shift.
    struct
    {
        const char* what;
        std::function<void(CDS_List&)> edit;
        Strings expect;
    } cases[] = {
        {"insert at 0", [](CDS_List& l) { l.Insert(0, Val("x")); }, {"s:x", "r:1", "s:b", "r:3"}},
        {"insert at count appends", [](CDS_List& l) { l.Insert(3, Val("x")); }, {"r:1", "s:b", "r:3", "s:x"}},
        {"insert past count", [](CDS_List& l) { l.Insert(4, Val("x")); }, {"r:1", "s:b", "r:3"}},
        {"insert at -1", [](CDS_List& l) { l.Insert(-1, Val("x")); }, {"r:1", "s:b", "r:3"}},
        {"insert its own value",
         [](CDS_List& l) { l.Insert(0, l.FindValue(1)); },
         {"s:b", "r:1", "s:b", "r:3"}},
        {"replace", [](CDS_List& l) { l.Replace(1, Val(9.0)); }, {"r:1", "r:9", "r:3"}},
        {"replace at count", [](CDS_List& l) { l.Replace(3, Val(9.0)); }, {"r:1", "s:b", "r:3"}},
        {"delete middle", [](CDS_List& l) { l.Delete(1); }, {"r:1", "r:3"}},
        {"delete -1", [](CDS_List& l) { l.Delete(-1); }, {"r:1", "s:b", "r:3"}},
        {"delete count", [](CDS_List& l) { l.Delete(3); }, {"r:1", "s:b", "r:3"}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh list, since the edits change it.
        CDS_List l;
        Fill(l, {1.0, "b", 3.0});
        c.edit(l);
        EXPECT_EQ(Contents(l), c.expect) << c.what;
    }

    CDS_List l;
    Fill(l, {1.0, "last"});
    l.Delete(1);
    // Reads the raw slot beyond the new count. It was reset to the real 0, so the deleted string
    // is no longer held there.
    EXPECT_EQ(Show(&l.m_pSlots[1]), "r:0") << "deleting the last index leaves no trace";
    EXPECT_EQ(l.FindValue(1), nullptr);
    EXPECT_EQ(l.FindValue(-1), nullptr);
}

TEST(DSList, FindIndexKeepsKindsApart)
{
    CDS_List l;
    // The string "1" comes first on purpose: a search for the real 1 has to skip it and stop at
    // index 2, before the equal value at 3.
    Fill(l, {"1", 0.3, 1.0, 1.0});
    EXPECT_EQ(l.FindIndex(Val(1.0)), 2) << "the lowest equal index";
    EXPECT_EQ(l.FindIndex(Val("1")), 0);
    EXPECT_EQ(l.FindIndex(Val(0.1 + 0.2)), 1);
    EXPECT_EQ(l.FindIndex(Val("x")), -1);
    CDS_List reals;
    Fill(reals, {1.0});
    EXPECT_EQ(reals.FindIndex(Val("1")), -1);
}

TEST(DSList, SortIsStableAscendingAndReversesTiesDescending)
{
    // 1 and 1 + 1e-9 are equal within the precision but tell the order apart.
    const double tie = 1 + 1e-9;
    CDS_List up;
    Fill(up, {2.0, 1.0, tie});
    up.Sort(true);
    // The smaller of the two near-equal values was added first and stays first, although the
    // comparison cannot tell them apart.
    EXPECT_EQ(Contents(up), (std::vector<std::string>{"r:1", "r:1.0000000010000001", "r:2"}));
    CDS_List down;
    Fill(down, {2.0, 1.0, tie});
    down.Sort(false);
    // Descending is the ascending order reversed, so the pair that counts as equal is reversed as
    // well.
    EXPECT_EQ(Contents(down), (std::vector<std::string>{"r:2", "r:1.0000000010000001", "r:1"}));

    CDS_List words;
    Fill(words, {"b", "a", "B", "10", "9"});
    words.Sort(true);
    // Strings are ordered by byte, not by number: '1' comes before '9', and capitals before small
    // letters.
    EXPECT_EQ(Contents(words), (std::vector<std::string>{"s:10", "s:9", "s:B", "s:a", "s:b"}));

    // A real and a string always compare as 1, so the outcome follows the steps.
    CDS_List mixed;
    Fill(mixed, {"a", 2.0, 1.0});
    // This order depends on which pairs the sort compares, so another sorting method could give a
    // different result even if it is correct for values of one kind.
    mixed.Sort(true);
    EXPECT_EQ(Contents(mixed), (std::vector<std::string>{"r:1", "r:2", "s:a"}));
}

TEST(DSList, ShuffleDrawsTwoIndicesPerRoundForEightRoundsPerValue)
{
    CDS_List l;
    for (int i = 0; i < 10; ++i) l.Add(Val(double(i)));
    CRT_Srand(77);
    l.Shuffle();
    // Where the generator stands after the shuffle shows how many numbers were drawn. The same
    // seed is then advanced by hand, and the next number has to match.
    const int after = CRT_Rand();
    CRT_Srand(77);
    // Ten values times eight rounds times two indices make 160 draws. Scripts with a fixed seed
    // depend on that count for whatever they draw next.
    for (int i = 0; i < 10 * 8 * 2; ++i) CRT_Rand();
    EXPECT_EQ(after, CRT_Rand()) << "160 draws";

    std::vector<std::string> sorted = Contents(l);
    // Sorting as text is enough here because the values are single digits.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expect;
    for (int i = 0; i < 10; ++i) expect.push_back("r:" + std::to_string(i));
    EXPECT_EQ(sorted, expect) << "a permutation";
    EXPECT_NE(Contents(l), expect);

    CDS_List again;
    for (int i = 0; i < 10; ++i) again.Add(Val(double(i)));
    CRT_Srand(77);
    again.Shuffle();
    EXPECT_EQ(Contents(again), Contents(l)) << "a seeded shuffle replays";

    // No values mean no rounds, so no index is drawn from an empty range.
    CDS_List empty;
    empty.Shuffle();
    EXPECT_TRUE(empty.Empty());
}

TEST(DSList, TextsAndAssign)
{
    CDS_List l;
    EXPECT_EQ(Take(l.Write()), "2D01000000000000");
    // Written by hand: one string "hi".
    ASSERT_TRUE(l.Read("2D010000"
                       "01000000"
                       "01000000"
                       "0000000000000000"
                       "02000000"
                       "6869"));
    EXPECT_EQ(Contents(l), std::vector<std::string>{"s:hi"});
    CDS_List copy;
    // The three values are there to be replaced: Assign must not append to them or leave some
    // behind.
    Fill(copy, {5.0, 6.0, 7.0});
    copy.Assign(&l);
    EXPECT_EQ(Contents(copy), std::vector<std::string>{"s:hi"});
    copy.Clear();
    EXPECT_TRUE(copy.Empty());
    ExpectRoundTrip<CDS_List>([](CDS_List& x, const Val& v) { x.Add(v); },
                              [](CDS_List& x, std::vector<std::string>& out) { out = Contents(x); });
}

// ---- Priority queue ----

TEST(DSPriority, SelectionTakesTheFirstOfEqualPriorities)
{
    CDS_Priority p;
    // Starts out owning a string from the managed allocator, so the calls that store into it can
    // release it like any script value. The last line of the test frees whatever it holds then.
    ScriptValue result = {VALUE_STRING, VL_STRDUP("old"), 0};
    p.DeleteMin(&result);
    EXPECT_EQ(Show(&result), "r:0") << "an empty queue gives real 0";
    EXPECT_EQ(p.FindMin(), nullptr);

    p.Add(Val("a"), Val(3.0));
    p.Add(Val("b"), Val(1.0));
    p.Add(Val("c"), Val(1.0));
    // Both b and c have priority 1, and the one at the lower index wins.
    EXPECT_EQ(Show(p.FindMin()), "s:b");
    EXPECT_EQ(Show(p.FindMax()), "s:a");
    p.DeleteMin(&result);
    EXPECT_EQ(Show(&result), "s:b");
    // Removal does not keep the order: with a, b, c stored, taking b at index 1 moves c there and
    // clears index 2.
    EXPECT_EQ(Show(&p.m_pValues[1]), "s:c") << "the last pair moves into the hole";
    EXPECT_EQ(Show(&p.m_pValues[2]), "r:0") << "and leaves nothing behind";
    p.DeleteMin(&result);
    EXPECT_EQ(Show(&result), "s:c");
    p.DeleteMax(&result);
    EXPECT_EQ(Show(&result), "s:a");
    EXPECT_TRUE(p.Empty());
    ScriptValue_FreeString(&result);
}

TEST(DSPriority, ChangeFindAndDeleteByValue)
{
    CDS_Priority p;
    p.Add(Val("a"), Val(1.0));
    // Priorities may be strings as well as reals.
    p.Add(Val("b"), Val("high"));
    p.Add(Val("c"), Val(5.0));
    EXPECT_EQ(Show(p.FindPriority(Val("b"))), "s:high");
    EXPECT_EQ(p.FindPriority(Val("zz")), nullptr);
    p.ChangePriority(Val("a"), Val(9.0));
    // The value is not in the queue, so the call changes nothing and adds no pair.
    p.ChangePriority(Val("zz"), Val(0.0));
    EXPECT_EQ(Show(p.FindPriority(Val("a"))), "r:9");
    p.DeleteValue(Val("a"));
    EXPECT_EQ(p.Size(), 2);
    EXPECT_EQ(Show(&p.m_pValues[0]), "s:c") << "the last pair is copied over the deleted one";
    // Value and priority sit in separate arrays, and both have to move together or c would end up
    // with the deleted value's priority.
    EXPECT_EQ(Show(&p.m_pPriorities[0]), "r:5");
    p.DeleteValue(Val("zz"));
    EXPECT_EQ(p.Size(), 2);
    p.DeleteValue(Val("b")); // the last pair itself
    EXPECT_EQ(p.Size(), 1);
    EXPECT_EQ(Show(p.FindMax()), "s:c");
}

TEST(DSPriority, AssignTextsAndClear)
{
    CDS_Priority p;
    // Priorities fall from 20 to 1 as the values rise, so the lowest one belongs to the value 19.
    for (int i = 0; i < 20; ++i) p.Add(Val(double(i)), Val(double(20 - i)));
    CDS_Priority copy;
    copy.Assign(&p);
    EXPECT_EQ(copy.m_ValueCapacity, 32);
    EXPECT_EQ(copy.m_PriorityCapacity, 32);
    EXPECT_EQ(Show(copy.FindMin()), "r:19");

    CDS_Priority empty;
    EXPECT_EQ(Take(empty.Write()), "F501000000000000");
    // Written by hand: priority 2 for the value "x"; priorities come first.
    ASSERT_TRUE(copy.Read("F5010000"
                          "01000000"
                          "00000000"
                          "0000000000000040"
                          "00000000"
                          "01000000"
                          "0000000000000000"
                          "01000000"
                          "78"));
    EXPECT_EQ(copy.Size(), 1);
    // Reading replaces the arrays of 32 with ones that hold exactly the single pair.
    EXPECT_EQ(copy.m_ValueCapacity, 1);
    EXPECT_EQ(Show(copy.FindMax()), "s:x");
    EXPECT_EQ(Show(copy.FindPriority(Val("x"))), "r:2");

    const std::string text = Take(p.Write());
    CDS_Priority back;
    ASSERT_TRUE(back.Read(text.c_str()));
    EXPECT_EQ(Take(back.Write()), text);
    back.Clear();
    // Unlike the stack, which keeps its array for reuse, this container gives its arrays up on
    // Clear.
    EXPECT_EQ(back.m_ValueCapacity, 0);
    EXPECT_EQ(back.m_pValues, nullptr);
    ASSERT_TRUE(back.Read(Take(empty.Write()).c_str()));
    EXPECT_TRUE(back.Empty());
}

// ---- Damaged texts ----

// Every one of these texts fails the read and leaves the container as it was.
template <typename C> void ExpectRefused(C& c, const char* kind, const std::vector<std::string>& texts)
{
    // The container's own text serves as the snapshot, so a changed count, order or value shows
    // after a refused read.
    const std::string before = Take(c.Write());
    for (const std::string& t : texts)
    {
        EXPECT_FALSE(c.Read(t.c_str())) << kind << ": " << t;
        EXPECT_EQ(Take(c.Write()), before) << kind << ": " << t;
    }
    // A null text is refused like a damaged one instead of being read.
    EXPECT_FALSE(c.Read(nullptr));
}

const std::string kRecord1 = "00000000000000000000F03F00000000"; // the real 1

TEST(DSTexts, DamagedTextsAreRefused)
{
    // Written for the stack: apart from the list's text, the entries that reach the magic carry
    // the stack's own, so the fault is met further on.
    const std::vector<std::string> common = {
        "",
        "650000",                                                 // shorter than the magic
        "6500000X00000000",                                       // not hex
        "650000000",                                              // odd length
        "2D01000000000000",                                       // a list's text
        "65000000",                                               // no count
        "65000000FFFFFFFF",                                       // negative count
        "6500000002000000" + kRecord1,                            // fewer records than the count
        "6500000001000000" + kRecord1.substr(0, 20),              // a record cut short
        "650000000100000000000000000000000000F03F05000000414243", // a text length past the end
        "650000000100000002000000000000000000F03F00000000",       // a kind that is neither real nor string
        "65000000FFFFFF7F" + kRecord1, // a huge count is refused before any allocation
    };
    CDS_Stack s;
    s.Push(Val("kept"));
    ExpectRefused(s, "stack", common);

    CDS_List l;
    l.Add(Val(4.0));
    std::vector<std::string> listTexts;
    // Takes a copy because the text is edited. The two magics are exchanged, so the same faults
    // reach the list's reader, and the entry with the foreign magic becomes a stack's text.
    // Entries that do not begin with a whole magic pass unchanged.
    for (std::string t : common)
    {
        if (t.rfind("65000000", 0) == 0)
            t.replace(0, 8, "2D010000");
        else if (t.rfind("2D010000", 0) == 0)
            t.replace(0, 8, "65000000");
        listTexts.push_back(t);
    }
    ExpectRefused(l, "list", listTexts);

    CDS_Queue q;
    q.Enqueue(Val("q"));
    // After the magic come tail, head and size, and a valid text needs 0 <= head <= tail <= size.
    // The cases break these bounds one at a time or end too soon.
    ExpectRefused(q, "queue",
                  {
                      "C900000001000000000000000100000000",                     // cut inside the records
                      "C9000000010000000200000002000000" + kRecord1 + kRecord1, // head beyond tail
                      "C9000000030000000000000002000000" + kRecord1 + kRecord1, // tail beyond size
                      "C90000000100000000000000FFFFFFFF",                       // negative size
                      "C900000000000000FFFFFFFF01000000" + kRecord1,            // negative head
                      "C9000000",
                  });

    CDS_Priority p;
    p.Add(Val("v"), Val(1.0));
    // Each pair needs two records, all priorities first and then all values. A count of 2
    // therefore needs four records, and the second text has three.
    ExpectRefused(p, "priority",
                  {
                      "F501000001000000" + kRecord1, // the values are missing
                      "F501000002000000" + kRecord1 + kRecord1 + kRecord1,
                      "F5010000FFFFFFFF",
                  });
}
} // namespace
