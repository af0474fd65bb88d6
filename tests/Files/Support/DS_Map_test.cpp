/*
 * Exercises CDS_Map, a hash map whose keys and values are reals or strings, together with its
 * entries, its hex text form and the global table that hands out maps by number. The tests fill a
 * map with Add or Read, look entries up with FindValue and walk them with FindFirst and FindNext.
 * ValueOf and Keys turn the results into strings that can be compared. Keys count as equal by kind
 * and bits, not by numeric value, and the order of a walk comes from the hash buckets. The last
 * test registers maps in the global table and has to remove them again.
 */
#include "DSValues.h"

#include "Files/Function/Function_Services.h"
#include "Files/Support/Support_CRC32.h"
#include "Files/Support/Support_DS_Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ds_test::Show;
using ds_test::Take;
using ds_test::Val;

std::string ValueOf(const CDS_Map& m, const Val& key)
{
    const CDS_MapEntry* e = m.FindValue(key);
    // Shown values start with "r:" or "s:", so "absent" cannot be mistaken for a stored text.
    if (!e) return "absent";
    const ScriptValue v = e->GetValue();
    return Show(&v);
}

std::vector<std::string> Keys(const CDS_Map& m)
{
    std::vector<std::string> out;
    // The size limit keeps a faulty chain from looping forever: the walk stops at one key more
    // than the map holds, and the comparison then fails.
    for (const CDS_MapEntry* e = m.FindFirst(); e && out.size() <= size_t(m.Size());)
    {
        const ScriptValue k = e->GetKey();
        out.push_back(Show(&k));
        // The step goes through the key and not the entry, so each key has to be found again by
        // lookup. That makes the walk a test for NaN and the two zeros as well.
        e = m.FindNext(&k);
    }
    return out;
}

TEST(DSMap, AddReplaceDeleteExists)
{
    CDS_Map m;
    EXPECT_TRUE(m.Empty());
    EXPECT_TRUE(m.Add(Val("x"), Val(1.0)));
    EXPECT_FALSE(m.Add(Val("x"), Val(2.0))) << "adding a key twice keeps the first value";
    EXPECT_EQ(ValueOf(m, "x"), "r:1");
    EXPECT_TRUE(m.Replace(Val("x"), Val("new")));
    EXPECT_EQ(ValueOf(m, "x"), "s:new");
    EXPECT_EQ(m.Size(), 1);
    // The result of Replace tells whether the key was there before, not whether the value was
    // stored: false still adds "y" with 5.
    EXPECT_FALSE(m.Replace(Val("y"), Val(5.0))) << "replacing an absent key adds it";
    EXPECT_EQ(ValueOf(m, "y"), "r:5");

    // Real 1 and string "1" are separate keys, which brings the size to 4 with "x" and "y".
    // Deleting the real one must leave the string one in place.
    EXPECT_TRUE(m.Add(Val(1.0), Val("real one")));
    EXPECT_TRUE(m.Add(Val("1"), Val("string one")));
    EXPECT_EQ(m.Size(), 4);
    EXPECT_TRUE(m.Delete(Val(1.0)));
    EXPECT_FALSE(m.Delete(Val(1.0)));
    EXPECT_FALSE(m.Exists(Val(1.0)));
    EXPECT_EQ(ValueOf(m, "1"), "s:string one");

    m.Clear();
    EXPECT_TRUE(m.Empty());
    EXPECT_FALSE(m.Exists(Val("x")));
    EXPECT_TRUE(m.Add(Val("x"), Val(3.0)));
    m.Destroy();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_FALSE(m.Exists(Val("x")));
    EXPECT_TRUE(m.Add(Val("after"), Val(1.0))) << "a destroyed map can still be used safely";
    EXPECT_EQ(ValueOf(m, "after"), "r:1");
}

TEST(DSMap, KeysAreTheirKindAndTheirBytes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CDS_Map m;
    ASSERT_TRUE(m.Add(Val(0.0), Val("zero")));
    // With == the two zeros would be one key and a NaN would never match itself. Comparing bits
    // separates the zeros and lets a NaN be found and deleted.
    EXPECT_FALSE(m.Exists(Val(-0.0))) << "0 and -0 are two keys";
    ASSERT_TRUE(m.Add(Val(-0.0), Val("minus zero")));
    EXPECT_EQ(ValueOf(m, 0.0), "s:zero");
    EXPECT_EQ(ValueOf(m, -0.0), "s:minus zero");

    ASSERT_TRUE(m.Add(Val(nan), Val("nan")));
    EXPECT_EQ(ValueOf(m, nan), "s:nan") << "a NaN key is found again";
    EXPECT_TRUE(m.Delete(Val(nan)));

    ASSERT_TRUE(m.Add(Val(""), Val("empty")));
    EXPECT_EQ(ValueOf(m, Val::NoText()), "s:empty") << "a string without text is the empty text";
    EXPECT_FALSE(m.Add(Val::NoText(), Val(1.0)));
}

TEST(DSMap, KeysWhoseHashesCollideStayApart)
{
    // The whole test rests on these two texts having the same hash. If the hash function changes,
    // this stops the test, and a new colliding pair is needed.
    ASSERT_EQ(CRC32_String("k97872"), CRC32_String("k15860000"));
    CDS_Map m;
    ASSERT_TRUE(m.Add(Val("k97872"), Val(1.0)));
    // An equal hash is not enough for a match, so the lookup must compare the texts too.
    EXPECT_FALSE(m.Exists(Val("k15860000")));
    ASSERT_TRUE(m.Add(Val("k15860000"), Val(2.0)));
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(ValueOf(m, "k97872"), "r:1");
    EXPECT_EQ(ValueOf(m, "k15860000"), "r:2");
    EXPECT_TRUE(m.Replace(Val("k15860000"), Val(3.0)));
    EXPECT_EQ(ValueOf(m, "k97872"), "r:1");
    EXPECT_TRUE(m.Delete(Val("k15860000")));
    EXPECT_EQ(ValueOf(m, "k97872"), "r:1") << "deleting one leaves the other";
    EXPECT_EQ(ValueOf(m, "k15860000"), "absent");
}

TEST(DSMap, IteratesInBucketOrder)
{
    // The low 12 bits of the hash give a bucket number from 0 to 4095, and "a" falls into 444. The
    // walk below meets "b" and "c" before it although "a" was added first, so insertion order
    // plays no part.
    EXPECT_EQ(CRC32_String("a") & 4095, 444u);
    CDS_Map m;
    for (const char* k : {"a", "b", "c"}) m.Add(Val(k), Val(0.0));
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"s:b", "s:c", "s:a"}));
    const ScriptValue last = m.FindLast()->GetKey();
    EXPECT_EQ(Show(&last), "s:a");
    const ScriptValue before = m.FindPrevious(Val("a"))->GetKey();
    EXPECT_EQ(Show(&before), "s:c");
    EXPECT_EQ(m.FindPrevious(Val("b")), nullptr);
    EXPECT_EQ(m.FindNext(Val("a")), nullptr);
    EXPECT_EQ(m.FindNext(Val("zz")), nullptr);

    // A zero that is not in the map steps from the other zero: -0 finds the entry after 0.
    CDS_Map z;
    z.Add(Val(0.0), Val(0.0));
    for (const char* k : {"a", "b", "c", "d", "e"}) z.Add(Val(k), Val(0.0));
    // If 0 were the first or last key, both sides of the comparisons below would be null and prove
    // nothing.
    ASSERT_NE(z.FindNext(Val(0.0)), nullptr) << "pick keys so that 0 is not last";
    ASSERT_NE(z.FindPrevious(Val(0.0)), nullptr) << "nor first";
    EXPECT_EQ(z.FindNext(Val(-0.0)), z.FindNext(Val(0.0)));
    EXPECT_EQ(z.FindPrevious(Val(-0.0)), z.FindPrevious(Val(0.0)));

    // With both zeros and a NaN among the keys, a walk by FindNext meets every key once.
    z.Add(Val(-0.0), Val(0.0));
    z.Add(Val(std::numeric_limits<double>::quiet_NaN()), Val(0.0));
    // Eight keys are 0, the five letters, -0 and the NaN. A walk caught between the two zeros
    // would return nine.
    EXPECT_EQ(Keys(z).size(), 8u);

    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
}

TEST(DSMap, TextsOfTheFormat)
{
    // An entry is a flag, the key and the value, split by colons. The flag adds 1 for a string key
    // and 2 for a string value, so "k" and "v" give 3. Reals are written high byte first without
    // their trailing zero bytes: 1.0 is 3FF0000000000000 and shrinks to 3FF0, 0.0 shrinks to
    // nothing, and -0.0 keeps 80 for its sign.
    struct
    {
        Val key, value;
        const char* text;
    } cases[] = {
        {"a", 1.0, "1:61:3FF0"},
        {1.0, "abc", "2:3FF0:616263"},
        {0.0, 0.0, "0::"},
        {-0.0, 2.0, "0:80:40"},
        {0.1, "", "2:3FB999999999999A:"},
        {"k", "v", "3:6B:76"},
        // Zero bytes inside a real are written, only the low trailing ones are left out;
        // text bytes above 127 are written as unsigned bytes.
        {1.0000000000000002, 256.0, "0:3FF0000000000001:4070"},
        {"\xC3\xA9", "\x7F\x80", "3:C3A9:7F80"},
    };
    for (const auto& c : cases)
    {
        CDS_Map m;
        m.Add(c.key, c.value);
        EXPECT_EQ(Take(m.Write()), c.text);
        CDS_Map back;
        ASSERT_TRUE(back.Read(c.text)) << c.text;
        EXPECT_EQ(back.Size(), 1);
        EXPECT_EQ(ValueOf(back, c.key), Show(c.value)) << c.text;
    }

    CDS_Map empty;
    EXPECT_EQ(Take(empty.Write()), "") << "an empty map writes the empty, terminated text";
    CDS_Map m;
    m.Add(Val("x"), Val(1.0));
    ASSERT_TRUE(m.Read(""));
    EXPECT_TRUE(m.Empty());

    ASSERT_TRUE(m.Read("1:61:3ff0")) << "lowercase digits are read too";
    EXPECT_EQ(ValueOf(m, "a"), "r:1");
    // Entries are separated by commas. The second one would set "a" to 2.0, but reading follows
    // the rule of Add, so 1 stays.
    ASSERT_TRUE(m.Read("1:61:3FF0,1:61:40"));
    EXPECT_EQ(m.Size(), 1) << "a key named twice keeps its first value";
    EXPECT_EQ(ValueOf(m, "a"), "r:1");
}

TEST(DSMap, WriteThenReadRestoresEveryEntryInOrder)
{
    CDS_Map m;
    const double reals[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            5e-324};
    // Negating each key as its value covers both signs. 5e-324 has only its lowest bit set, so all
    // eight bytes must be written, the seven leading zero bytes included.
    for (double r : reals) m.Add(Val(r), Val(-r));
    for (int i = 0; i < 200; ++i)
    {
        const std::string k = "key" + std::to_string(i);
        m.Add(Val(k.c_str()), i % 2 ? Val(("v" + std::to_string(i)).c_str()) : Val(double(i)));
    }
    m.Add(Val("empty"), Val(""));
    m.Add(Val("\xE2\x82\xAC"), Val("\x01\xFF"));
    const std::string text = Take(m.Write());
    CDS_Map back;
    ASSERT_TRUE(back.Read(text.c_str()));
    EXPECT_EQ(back.Size(), m.Size());
    // The order must survive as well, also among entries that share a bucket, or writing the map
    // again would give a different text.
    EXPECT_EQ(Keys(back), Keys(m));
    EXPECT_EQ(Take(back.Write()), text) << "kinds and reals kept bit for bit";
    EXPECT_EQ(ValueOf(back, "empty"), "s:");

    CDS_Map copy;
    copy.Add(Val("gone"), Val(1.0));
    // Assign replaces the content instead of adding to it, so "gone" has to disappear.
    copy.Assign(&m);
    EXPECT_EQ(Take(copy.Write()), text);
    EXPECT_FALSE(copy.Exists(Val("gone")));
}

TEST(DSMap, DamagedTextsLeaveTheMapAsItWas)
{
    CDS_Map m;
    m.Add(Val("kept"), Val(1.0));
    const std::string before = Take(m.Write());
    // Some of these begin with a whole valid entry and fail later, like the one with the trailing
    // comma. A reader that stored entries as it went would already have changed the map by then.
    const char* bad[] = {
        "1:6:3FF0",                // odd number of digits
        "0:3FF0000000000000AA:00", // a real of more than eight bytes
        "1:6G:3FF0",               // not a digit
        "1:61",                    // no value
        "1:613FF0",                // no separator
        "4:61:3FF0",               // no such flag
        "1:61:3FF0,",              // a separator leading nowhere
        "1:61:3FF0:40",            // a third field
        "1:61:3FF0,,1:62:40",      // an empty entry
        ":61:3FF0",                // no flag
    };
    for (const char* t : bad)
    {
        EXPECT_FALSE(m.Read(t)) << t;
        EXPECT_EQ(Take(m.Write()), before) << t;
    }
}

TEST(DSMap, EntryViewsAndCopies)
{
    // The entry lives outside a map, so its fields are zeroed first and the test itself calls Free
    // at the end.
    CDS_MapEntry e = {};
    e.SetKey(Val("k"));
    e.SetValue(Val::NoText());
    const ScriptValue key = e.GetKey();
    EXPECT_EQ(key.string, e.key.text) << "a view, not a copy";
    const ScriptValue value = e.GetValue();
    EXPECT_EQ(Show(&value), "s:<none>") << "a string without text stays without text";
    e.SetKey(Val(2.5));
    const ScriptValue real = e.GetKey();
    EXPECT_EQ(Show(&real), "r:2.5");
    e.SetValue(Val("own"));
    const ScriptValue own = e.GetValue();
    // The argument points into the text that is being replaced, so SetValue must copy it before
    // releasing the old one. After this call the earlier view may no longer be used, and the value
    // is fetched again.
    e.SetValue(&own); // a view of the entry's own text
    const ScriptValue again = e.GetValue();
    EXPECT_EQ(Show(&again), "s:own");
    e.Free();
}

TEST(DSMap, ResultMapsEnterTheHandleTable)
{
    // A pair holds a key, a real and a text. A null text means the real is the value; otherwise
    // the text is used and the 0 is ignored. Six pairs with "id" twice leave five entries.
    const DSMapPair pairs[] = {
        {"id", 7, nullptr},      {"url", 0, "http://example.invalid/"},
        {"result", 0, ""},       {"http_status", 404, nullptr},
        {"status", -1, nullptr}, {"id", 8, nullptr},
    };
    const int32_t handle = DS_MapFromPairs(6, pairs);
    CDS_Map* m = g_DSMaps.Get(handle);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Size(), 5);
    EXPECT_EQ(ValueOf(*m, "id"), "r:7") << "a key given twice keeps its first value";
    EXPECT_EQ(ValueOf(*m, "url"), "s:http://example.invalid/");
    EXPECT_EQ(ValueOf(*m, "result"), "s:");
    EXPECT_EQ(ValueOf(*m, "status"), "r:-1");
    // No pairs still produce a map with its own handle, empty but usable.
    const int32_t second = DS_MapFromPairs(0, nullptr);
    EXPECT_NE(second, handle);
    EXPECT_TRUE(g_DSMaps.Get(second)->Empty());
    for (int32_t h : {handle, second})
    {
        delete g_DSMaps.items[h];
        // The table is global and outlives the test, so the slot is cleared after the delete. A
        // stale pointer there would be handed out by a later Get.
        g_DSMaps.items[h] = nullptr;
    }
}
} // namespace
