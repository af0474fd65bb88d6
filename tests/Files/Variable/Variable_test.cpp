/*
 * Tests how script variables are stored, saved, printed and reached from outside an instance.
 * CVariableList keeps a node for each variable id, with one scalar and a set of rows; an array
 * index is flattened to row * kArrayRowSize + column. Strings put in and taken out are copies, so
 * the tests free what they create and what they read. The later tests use the same lists through
 * the global variables and through the instances registered in the world. Both of those are shared
 * state, which the tests release themselves in addition to the fixture's reset.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
ScriptValue Real(double r)
{
    return ScriptValue{VALUE_REAL, nullptr, r};
}

// A string value owning its text; freed by the caller.
ScriptValue Str(const char* s)
{
    // The const_cast is acceptable because v only lends its text to ScriptValue_Copy, which
    // allocates the copy that is returned.
    ScriptValue v{VALUE_STRING, const_cast<char*>(s), 0};
    ScriptValue out;
    ScriptValue_Copy(&out, &v);
    return out;
}

// Keeps the success flag beside the value, so a test can also check what a failed read left
// behind. If v is a string, the test has to free it.
struct Read
{
    bool ok;
    ScriptValue v;
};

Read Get(CVariableList& l, int32_t id, int32_t index)
{
    // The preset -99 tells a read that stored 0 apart from one that stored nothing.
    Read r{false, Real(-99)};
    r.ok = l.Get(id, index, &r.v);
    return r;
}

class VariableTest : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }
};
} // namespace

TEST_F(VariableTest, ScalarAndArrayShareIndexZero)
{
    CVariableList l;
    ScriptValue five = Real(5), one = Real(1);
    // Index 0 is the scalar, so it keeps its 5 when the array comes into being. Writing index 3
    // gives row 0 four elements, with 1 and 2 reading 0. Index 4 is then past the end: the read
    // fails, raises Variable_IndexError and stores 0, not leaving the preset -99.
    l.Set(100000, 0, &five);
    l.Set(100000, 3, &one);
    struct
    {
        int32_t index;
        bool ok;
        double value;
        uint8_t indexError;
    } cases[] = {{0, true, 5, 0}, {3, true, 1, 0},  {1, true, 0, 0},
                 {2, true, 0, 0}, {4, false, 0, 1}, {-1, false, 0, 1}};
    for (auto& c : cases)
    {
        Read r = Get(l, 100000, c.index);
        EXPECT_EQ(r.ok, c.ok) << c.index;
        EXPECT_EQ(r.v.real, c.value) << c.index;
        EXPECT_EQ(Variable_IndexError, c.indexError) << c.index;
    }
}

TEST_F(VariableTest, TwoIndicesGrowRowsExactly)
{
    CVariableList l;
    ScriptValue one = Real(1);
    // This is row 2, column 5. The rows before it come into being but stay empty, and row 2 gets
    // exactly the 6 elements for columns 0 to 5.
    l.Set(7, 2 * kArrayRowSize + 5, &one);
    EXPECT_EQ(Get(l, 7, 0).v.real, 0);
    // Row 1 exists but has no elements, so even its column 0 cannot be read. The read of index 0
    // above succeeds because it goes to the scalar.
    EXPECT_FALSE(Get(l, 7, 1 * kArrayRowSize + 0).ok);
    VariableNode* n = l.Find(7);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->rowCount, 3);
    EXPECT_EQ(n->rows[0].count, 0);
    EXPECT_EQ(n->rows[1].count, 0);
    EXPECT_EQ(n->rows[2].count, 6);
    EXPECT_EQ(Get(l, 7, 2 * kArrayRowSize + 5).v.real, 1);
    // A negative index stores nothing and flags the index.
    l.Set(7, -5, &one);
    EXPECT_EQ(Variable_IndexError, 1);
    EXPECT_EQ(n->rowCount, 3);
}

TEST_F(VariableTest, UnsetVariableFollowsOptionWord)
{
    CVariableList l;
    Read r = Get(l, 100001, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.v.kind, VALUE_REAL);
    EXPECT_EQ(r.v.real, 0);
    // With the word at 0 an unset variable reads as 0 and succeeds; with 1 the read fails and
    // leaves the output as it was.
    g_GameOptions.undefinedAsZero = 1;
    r = Get(l, 100001, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.v.real, -99); // untouched
}

TEST_F(VariableTest, StringsAreOwnedCopies)
{
    // The inner scope destroys the list before the count is compared. A string that was not
    // released on being overwritten would leave the count higher than at the start.
    int32_t blocks = MemoryManager::g_LiveBlocks;
    {
        CVariableList l;
        ScriptValue s = Str("hello");
        l.Set(1, 0, &s);
        l.Set(1, 5, &s);
        ScriptValue_FreeString(&s);
        Read r = Get(l, 1, 0);
        ASSERT_EQ(r.v.kind, VALUE_STRING);
        EXPECT_STREQ(r.v.string, "hello");
        // A different address proves that the read handed out its own copy, which the test may
        // free without harming the list.
        EXPECT_NE(r.v.string, l.Find(1)->value.string);
        ScriptValue_FreeString(&r.v);
        ScriptValue real = Real(2);
        l.Set(1, 0, &real); // frees the scalar's string
        l.Set(1, 5, &real);
        EXPECT_EQ(l.Find(1)->value.string, nullptr);
    }
    EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks);
}

TEST_F(VariableTest, NewestOfABucketIsFoundFirstAndAssignCopiesDeeply)
{
    CVariableList a;
    ScriptValue s = Str("x");
    // 3, 67 and 131 each leave 3 when divided by 64, so they compete for the same bucket. The one
    // added last is expected at its head.
    for (int32_t id : {3, 67, 131}) a.Set(id, 2, &s);
    ScriptValue_FreeString(&s);
    EXPECT_EQ(a.m_Buckets[3]->id, 131);
    EXPECT_EQ(a.m_Count, 3);
    CVariableList b;
    b.Assign(&a);
    EXPECT_EQ(b.m_Count, 3);
    // Emptying the source before reading the copy would expose any node or string that the two
    // lists still shared.
    a.Clear();
    Read r = Get(b, 67, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_STREQ(r.v.string, "x");
    ScriptValue_FreeString(&r.v);
}

TEST_F(VariableTest, SaveLoadRoundTripAndReplacesSameId)
{
    CVariableList l;
    ScriptValue a = Str("abc"), e = Str(""), n = Real(3.5);
    l.Set(100000, 0, &a);
    l.Set(100000, kArrayRowSize + 2, &n);
    l.Set(100001, 0, &e);
    l.Set(5, 4, &a);
    CStream s;
    l.Save(&s);
    vl_test::ConsoleCapture cap;
    CVariableList m;
    ScriptValue stale = Real(99);
    // Gives the target an older value under an id that the stream also contains. The load must
    // replace it, so the count ends at 3 and not 4.
    m.Set(100000, 0, &stale);
    s.SetPosition(0);
    m.Load(&s);
    EXPECT_FALSE(s.m_ReadError);
    EXPECT_EQ(m.m_Count, 3);
    Read r = Get(m, 100000, 0);
    ASSERT_EQ(r.v.kind, VALUE_STRING);
    EXPECT_STREQ(r.v.string, "abc");
    ScriptValue_FreeString(&r.v);
    EXPECT_EQ(Get(m, 100000, kArrayRowSize + 2).v.real, 3.5);
    // The value was stored at row 1, column 2: row 0 comes back empty and row 1 with 3 elements.
    EXPECT_EQ(m.Find(100000)->rows[0].count, 0);
    EXPECT_EQ(m.Find(100000)->rows[1].count, 3);
    EXPECT_EQ(m.Find(100001)->value.string, nullptr); // an empty string comes back as none
    EXPECT_EQ(m.Find(5)->rows[0].count, 5);
    EXPECT_TRUE(cap.Has(std::string(45, '!') + "\n"));
    // Saving and loading again must not bring the stale value back.
    CStream s2;
    // A leftover node hidden behind the loaded one would be written as a fourth variable here, so
    // a second round trip would reveal it.
    m.Save(&s2);
    CVariableList o;
    s2.SetPosition(0);
    o.Load(&s2);
    EXPECT_EQ(o.m_Count, 3);
    for (auto* v : {&a, &e}) ScriptValue_FreeString(v);
}

TEST_F(VariableTest, SaveWritesTheRecordFieldByField)
{
    CVariableList l;
    ScriptValue ab = Str("ab"), two = Real(2);
    l.Set(100000, 0, &ab);
    l.Set(100000, 1, &two);
    CStream s;
    l.Save(&s);
    int64_t written = s.GetPosition();
    s.SetPosition(0);
    // The record starts with the version and the number of variables. Then come, for the variable,
    // its id, the scalar as kind, real and string, the row count, and for the row its element
    // count and elements in the same three-part form. The order has to be kept for existing
    // records to load.
    EXPECT_EQ(s.ReadInteger(), 442);
    EXPECT_EQ(s.ReadInteger(), 1); // variables
    EXPECT_EQ(s.ReadInteger(), 100000);
    EXPECT_EQ(s.ReadInteger(), VALUE_STRING);
    EXPECT_EQ(s.ReadReal(), 0);
    char* text = s.ReadString();
    EXPECT_STREQ(text, "ab");
    // ReadString returned an allocated text, which belongs to the caller. The null strings read
    // further down need no freeing.
    VL_FREE(text);
    EXPECT_EQ(s.ReadInteger(), 1); // rows
    EXPECT_EQ(s.ReadInteger(), 2); // elements of row 0
    // Element 0 of the row is 0 because index 0 was stored in the scalar, not in the row.
    const double reals[] = {0, 2};
    for (double r : reals)
    {
        EXPECT_EQ(s.ReadInteger(), VALUE_REAL);
        EXPECT_EQ(s.ReadReal(), r);
        EXPECT_EQ(s.ReadString(), nullptr);
    }
    EXPECT_FALSE(s.m_ReadError);
    // Ending at the same position shows that nothing follows the fields read above.
    EXPECT_EQ(s.GetPosition(), written);
    ScriptValue_FreeString(&ab);
}

TEST_F(VariableTest, LoadOldLayoutAndRefuseDamage)
{
    CStream s;
    s.WriteInteger(441);
    s.WriteInteger(1);
    s.WriteInteger(100000);
    s.WriteInteger(0);
    s.WriteReal(1);
    s.WriteString(nullptr);
    // The 441 layout packs the array's shape into one number: 2 rows of 3 columns. The 6 elements
    // follow row by row, so the value 5 belongs to row 1, column 2, as 1 * 3 + 2 is 5.
    s.WriteInteger(2 * kArrayRowSize + 3);
    for (int i = 0; i < 6; ++i)
    {
        s.WriteInteger(0);
        s.WriteReal(i);
        s.WriteString(nullptr);
    }
    vl_test::ConsoleCapture cap;
    CVariableList l;
    s.SetPosition(0);
    l.Load(&s);
    VariableNode* n = l.Find(100000);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->rowCount, 2);
    EXPECT_EQ(n->rows[1].count, 3);
    EXPECT_EQ(n->rows[1].elements[2].real, 5);

    // Unknown version: nothing read. Hostile counts: refused, nothing added.
    CStream v;
    v.WriteInteger(443);
    v.WriteInteger(1);
    v.SetPosition(0);
    CVariableList w;
    w.Load(&v);
    // The version alone takes 4 bytes, so the variable count behind it was not touched.
    EXPECT_EQ(v.GetPosition(), 4);
    EXPECT_EQ(w.m_Count, 0);
    EXPECT_TRUE(v.m_ReadError) << "the rest of the record cannot be read in step";
    // The bad number stands where the row count belongs, after a complete scalar. The variable
    // must still not be added, so a refused record leaves no half-loaded entry.
    for (int32_t bad : {0x7fffffff, -1})
    {
        CStream h;
        h.WriteInteger(442);
        h.WriteInteger(1);
        h.WriteInteger(9);
        h.WriteInteger(0);
        h.WriteReal(0);
        h.WriteString(nullptr);
        h.WriteInteger(bad);
        h.SetPosition(0);
        CVariableList x;
        x.Load(&h);
        EXPECT_TRUE(h.m_ReadError);
        EXPECT_EQ(x.m_Count, 0);
    }
}

TEST_F(VariableTest, DumpFormats)
{
    // Registers the name so that the dump can print it in place of the id.
    int32_t id = Code_Variable_Add("dumped");
    CVariableList l;
    ScriptValue v = Real(2.5);
    l.Set(id, 0, &v);
    vl_test::ConsoleCapture cap;
    l.Dump(g_pConsole);
    EXPECT_EQ(cap.Text(), "dumped = 2.500000\n");
    cap.Clear();
    ScriptValue s = Str("t");
    l.Set(id, 1, &s);
    l.Set(id, kArrayRowSize, &v);
    l.Dump(g_pConsole);
    // Once there are rows, the dump shows those and not the scalar: row 0 begins with 0 although
    // index 0 holds 2.5. The second group is row 1 with its single element.
    EXPECT_EQ(cap.Text(), "dumped = { { 0 ,\"t\"},  { 2.500000},   }\n");
    ScriptValue_FreeString(&s);
    cap.Clear();
    ScriptValue four = Real(4), half = Real(2.5);
    CVariableList m;
    m.Set(id, 0, &four);
    m.Dump(g_pConsole);
    m.Set(id, 0, &half);
    // A whole number is printed without decimals, whereas 2.5 above gets six.
    EXPECT_EQ(cap.Text(), "dumped = 4\n");
}

TEST_F(VariableTest, GlobalsAndGlobalVar)
{
    Variable_Prepare();
    EXPECT_FALSE(Variable_GlobalVar_IsDeclared(100005));
    Variable_GlobalVar_Declare(100005);
    // The id 11500 places above 100000 is still accepted, while 99 below is ignored without being
    // stored. That is why the count is 2 after three declarations.
    Variable_GlobalVar_Declare(100000 + 11500);
    Variable_GlobalVar_Declare(99);
    EXPECT_TRUE(Variable_GlobalVar_IsDeclared(100005));
    EXPECT_TRUE(Variable_GlobalVar_IsDeclared(100000 + 11500));
    EXPECT_FALSE(Variable_GlobalVar_IsDeclared(99));
    EXPECT_EQ(g_pGlobalVariables->m_Count, 2);
    ScriptValue v = Real(7);
    Variable_Global_Set(100005, 0, &v);
    // The record has to carry the declarations as well as the values: after the load both the
    // declared id and the 7 must be back.
    CStream s;
    Variable_Save(&s);
    Variable_Prepare();
    s.SetPosition(0);
    vl_test::ConsoleCapture cap;
    Variable_Load(&s);
    EXPECT_TRUE(Variable_GlobalVar_IsDeclared(100000 + 11500));
    ScriptValue out;
    EXPECT_TRUE(Variable_Global_Get(100005, 0, &out));
    EXPECT_EQ(out.real, 7);
    EXPECT_EQ(g_pGlobalVariables->m_Count, 2);

    // A record of another version reads nothing more and is reported as damaged.
    CStream other;
    other.WriteInteger(701);
    other.SetPosition(0);
    Variable_Load(&other);
    EXPECT_EQ(other.GetPosition(), 4);
    EXPECT_TRUE(other.m_ReadError);
    EXPECT_EQ(g_pGlobalVariables->m_Count, 2);
    // Releases the lists that Variable_Prepare set up in this test.
    Variable_FreeGlobals();
}

TEST_F(VariableTest, QualifiedAccessThroughTheWorld)
{
    World_Reset();
    // Owns the instances, while the world is given plain pointers to them. World_Reset at the end
    // therefore has to run before this vector is destroyed.
    std::vector<std::unique_ptr<CInstance>> keep;
    auto make = [&](int32_t id, int32_t object, bool destroyed)
    {
        keep.emplace_back(new CInstance(0, 0, id, object, true));
        CInstance* i = keep.back().get();
        i->destroyed = destroyed;
        // An instance is registered twice, because the designator for all and an object number are
        // looked up in different lists.
        World_AddActive(i);
        World_AddObjectInstance(object, i);
        return i;
    };
    CInstance* dead = make(100001, 3, true);
    CInstance* a = make(100002, 3, false);
    CInstance* b = make(100003, 4, false);
    // Object 9 is known but has no instances, in contrast to 12, which is not known at all. Both
    // cases are tried below.
    World_DefineObject(9);
    ScriptValue v = Real(1);
    a->variables->Set(100000, 0, &v);
    v.real = 2;
    b->variables->Set(100000, 0, &v);
    ScriptValue out = Real(-1);
    // A designator may mean all instances, an object such as 4, or a single instance such as
    // 100003. A read takes one live instance and fails if there is none.
    EXPECT_TRUE(Variable_GetQualified(DESIGNATOR_ALL, 100000, 0, &out));
    EXPECT_EQ(out.real, 1); // first live, the destroyed one skipped
    EXPECT_TRUE(Variable_GetQualified(4, 100000, 0, &out));
    EXPECT_EQ(out.real, 2);
    EXPECT_TRUE(Variable_GetQualified(100003, 100000, 0, &out));
    EXPECT_FALSE(Variable_GetQualified(100001, 100000, 0, &out)); // destroyed
    EXPECT_FALSE(Variable_GetQualified(9, 100000, 0, &out));      // no instances
    EXPECT_FALSE(Variable_GetQualified(12, 100000, 0, &out));     // no object
    EXPECT_FALSE(Variable_GetQualified(-1, 100000, 0, &out));
    ScriptValue three = Real(3);
    // A write reaches all live instances that match, not just the first; the destroyed one gets no
    // variable at all.
    EXPECT_TRUE(Variable_SetQualified(DESIGNATOR_ALL, 100000, 0, &three));
    EXPECT_EQ(a->variables->Find(100000)->value.real, 3);
    EXPECT_EQ(b->variables->Find(100000)->value.real, 3);
    EXPECT_EQ(dead->variables->Find(100000), nullptr);
    // Unlike a read, a write that finds no target still reports success. A designator such as -4
    // is refused all the same.
    EXPECT_TRUE(Variable_SetQualified(9, 100000, 0, &three));      // silently succeeds
    EXPECT_TRUE(Variable_SetQualified(12, 100000, 0, &three));     // no object
    EXPECT_TRUE(Variable_SetQualified(100077, 100000, 0, &three)); // no instance
    EXPECT_FALSE(Variable_SetQualified(-4, 100000, 0, &three));
    World_Reset();
}

// Element blocks released by one list come back to the next that grows: what
// a reused block shows is what was stored there since, zero everywhere else.
TEST_F(VariableTest, ReusedElementBlocksHoldOnlyWhatWasStored)
{
    ScriptValue seven = Real(7), text = Str("old");
    // The list is destroyed at the end of each round, which releases its blocks. Numbers alternate
    // with strings so that a reused block would show both kinds of leftovers.
    for (int round = 0; round < 3; ++round)
    {
        CVariableList a;
        for (int32_t i = 1; i <= 2000; ++i) a.Set(1, i, (i % 2) ? &seven : &text);
        for (int32_t i = 1; i <= 20000; i += 7) a.Set(1, kArrayRowSize + i, (i % 2) ? &seven : &text);
    }
    ScriptValue_FreeString(&text);
    CVariableList b;
    ScriptValue one = Real(1), two = Real(2);
    b.Set(1, 10, &one);                    // a small block first, then grown into a kept one
    b.Set(1, 1700, &two);                  // row 0 grows to 2,048
    b.Set(1, kArrayRowSize + 30000, &two); // a full row
    // Mismatches are counted and checked once, since over 31,000 elements are read and a report
    // for each would swamp the output.
    int32_t wrong = 0;
    for (int32_t row : {0, 1})
        for (int32_t column = 0; column <= (row == 0 ? 1700 : 30000); ++column)
        {
            Read r = Get(b, 1, row * kArrayRowSize + column);
            // Row 0 holds 1 at column 10 and 2 at column 1700; row 1 holds 2 at column 30000.
            // Everything between must read as the number 0.
            double want = (row == 0 && column == 10) ? 1 : (column == (row == 0 ? 1700 : 30000)) ? 2 : 0;
            wrong += !r.ok || r.v.kind != VALUE_REAL || r.v.real != want;
            ScriptValue_FreeString(&r.v);
        }
    EXPECT_EQ(wrong, 0);
    // The limit for reading is the number of elements stored, 1701, and not the 2,048 that the
    // block has room for.
    EXPECT_FALSE(Get(b, 1, 1701).ok);
    // The refused read has just raised this global, so it is put back by hand.
    Variable_IndexError = 0;
}
