/*
 * Tests of the object table: they write small game images in memory, load them and check the
 * records, parent links, event tables, name lookups and printed listing that result. Most go
 * through the fixture, which builds an image, locates its OBJT chunk and hands that chunk straight
 * to Object_Load; some patch words of the image in between. The tests of precompiled code load a
 * whole image through the chunk readers instead. The object table, the instances and the
 * current-event record are global, so they are reset around tests and before each repeated
 * whole-image load.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/ByteReader.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using vl_test::GameFileBuilder;
using vl_test::ObjectDesc;
using vl_test::ObjectEventDesc;

namespace
{
// Build must come before Load, since it fills the image and finds the chunk. Between the two a
// test may change single words with Put, and Load can be repeated on the same or altered bytes.
class ObjectTest : public ::testing::Test
{
protected:
    std::vector<uint8_t> bytes;
    // Place of the OBJT chunk's data in bytes. The word at offset is the object count, and the
    // address of entry 0 follows at offset + 4.
    uint32_t offset = 0, length = 0;

    void SetUp() override { Game_Reset(); }
    void TearDown() override
    {
        // Instances hold pointers to object records, so the world is emptied before the game is
        // reset.
        World_Clear();
        Game_Reset();
    }

    // Writes the given objects into a fresh image; std::nullopt leaves an empty slot, so later
    // objects keep their index. The version decides the layout of the records written.
    void Build(const std::vector<std::optional<ObjectDesc>>& objects, uint8_t version = 8)
    {
        GameFileBuilder b;
        b.Header({});
        b.Objects(objects, version);
        bytes = b.Build();
        ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "OBJT", &offset, &length));
        // Load skips the header chunks, so the version the object reader goes by has to be set by
        // hand to match the image.
        g_GameHeader.version = version;
    }
    bool Load() { return Object_Load(Reader(), offset, length); }
    // Made anew for each call because Build replaces the vector, which may move the data a kept
    // reader would point at.
    ByteReader Reader() const { return ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    // Addresses stored in the image count from its start, so a value read here can itself serve as
    // the next position to read.
    uint32_t U32(uint32_t at) const
    {
        uint32_t v = 0;
        Reader().U32(at, v);
        return v;
    }
    // Overwrites four bytes in the machine's own byte order; memcpy because the position need not
    // be aligned. At least four bytes must remain from that position on.
    void Put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

// A description with everything but name, parent and events left at its default; parent -1 means
// none.
ObjectDesc Obj(const std::string& name, int32_t parent, std::vector<ObjectEventDesc> events = {})
{
    ObjectDesc d;
    d.name = name;
    d.parent = parent;
    d.events = std::move(events);
    return d;
}

// An event carrying source text; the 0 is the code block index, which matters for precompiled
// images. The default text suits tests that only ask whether an event exists.
ObjectEventDesc Ev(int32_t type, int32_t subtype, const std::string& text = "x = 1;")
{
    return ObjectEventDesc{type, subtype, 0, text};
}

// Every field is given a value that can be told apart after loading, so a reader that takes a
// field from the wrong place shows up here.
TEST_F(ObjectTest, ReadsRecordsEventTablesAndParents)
{
    ObjectDesc a = Obj("obj_a", -1, {Ev(0, 0, "create();"), Ev(2, 3), Ev(4, 2)});
    a.sprite = 4;
    a.solid = 1;
    a.visible = 0;
    a.depth = -7;
    a.persistent = 1;
    a.mask = 2;
    a.physics = 1;
    a.shape = 2;
    a.points = {{1, 2}, {3, 4}, {5, 6}};
    // The middle slot is empty: obj_c must still get index 2, and its parent 0 must resolve to
    // obj_a.
    Build({a, std::nullopt, Obj("obj_c", 0, {Ev(3, 1)})});
    ASSERT_TRUE(Load());
    EXPECT_EQ(Object_Count, 3);
    CObjectClass* o = Object_Lookup(0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, "obj_a");
    EXPECT_EQ(o->sprite_index, 4);
    EXPECT_EQ(o->flags, 1 | 4); // solid, persistent, not visible
    EXPECT_EQ(o->depth, -7);
    EXPECT_EQ(o->mask_index, 2);
    EXPECT_TRUE(o->physics);
    EXPECT_EQ(o->physics_shape, 2);
    ASSERT_EQ(o->physics_point_count, 3);
    EXPECT_EQ(o->physics_points[2].y, 6);
    EXPECT_EQ(o->event_count[2], 4); // grown to subtype 3
    EXPECT_EQ(o->events[2][0], nullptr);
    ASSERT_NE(o->GetEvent(0, 0), nullptr);
    EXPECT_STREQ(o->GetEvent(0, 0)->text, "create();");
    EXPECT_FALSE(Object_Exists(1));
    // A missing object still yields a printable name instead of a null pointer.
    EXPECT_STREQ(Object_Name(1), "<undefined>");
    EXPECT_EQ(Object_Find("obj_c"), 2);
    EXPECT_EQ(Object_Find("obj_x"), -1);
    EXPECT_EQ(Object_Lookup(2)->parent, o);
    EXPECT_TRUE(Object_Lookup(2)->IsDescendantOf(0));
    EXPECT_FALSE(o->IsDescendantOf(2));
    EXPECT_TRUE(Object_Lookup(2)->HasEvent(2, 3)); // inherited
    // Inheritance runs from parent to child only: the begin step of obj_c is not visible in obj_a.
    EXPECT_FALSE(o->HasEvent(3, 1));
}

// The description asks for physics, but the version 5 layout has no room for it. Finding the step
// event as well shows that the reader does not skip over the absent fields, which would make it
// look for the event table in the wrong place.
TEST_F(ObjectTest, FormatFiveHasNoPhysicsFields)
{
    ObjectDesc a = Obj("old", -1, {Ev(3, 0)});
    a.physics = 1;
    Build({a}, 5);
    ASSERT_TRUE(Load());
    EXPECT_FALSE(Object_Lookup(0)->physics);
    EXPECT_NE(Object_Lookup(0)->GetEvent(3, 0), nullptr);
}

TEST_F(ObjectTest, EventListsAndCollisionPairsFollowInheritance)
{
    // 1 has a step event; its children 3 and 4 inherit it. 2 collides with 1, so also with them.
    Build({Obj("o0", -1), Obj("o1", -1, {Ev(3, 0)}), Obj("o2", -1, {Ev(4, 1)}), Obj("o3", 1),
           Obj("o4", 1, {Ev(5, 200), Ev(5, 65)})});
    ASSERT_TRUE(Load());
    Object_BuildEventLists();
    EXPECT_EQ(Object_EventList(3, 0), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_TRUE(Object_EventList(5, 200).empty()); // key codes above 128 are never listed
    EXPECT_EQ(Object_EventList(5, 65), (std::vector<int32_t>{4}));
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // A pair names the lower index first, whichever side owns the event. The event of 2 for 1
    // gives {1, 2}, and through the children 3 and 4 of object 1 it gives {2, 3} and {2, 4}.
    for (const CollisionPair& p : Object_CollisionPairs()) pairs.emplace_back(p.a, p.b);
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {2, 3}, {2, 4}}));
    int32_t found = -1;
    // For a collision the search also climbs the parents of the other object: 2 has nothing for 4,
    // but 4 descends from 1, for which it has an event. The found index is the object that holds
    // the event, so 2 and not 1.
    CEvent* e = Event_Find(2, 4, 4, &found); // collision of 2 with a 4 uses its event for 1
    EXPECT_EQ(e, Object_Lookup(2)->GetEvent(4, 1));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(Event_Find(3, 3, 0, &found), Object_Lookup(1)->GetEvent(3, 0));
    EXPECT_EQ(found, 1);
}

// Indices are not handed out again: after 10 is deleted the next object becomes 11, so an old
// index cannot come to mean a new object. Deleting an index without a record reports false.
TEST_F(ObjectTest, AddedAndDeletedObjects)
{
    std::vector<std::optional<ObjectDesc>> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Obj("o" + std::to_string(i), -1));
    Build(ten);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Object_Add(), 10);
    EXPECT_STREQ(Object_Name(10), "__newobject10");
    EXPECT_TRUE(Object_Delete(10));
    EXPECT_STREQ(Object_Name(10), "<undefined>");
    EXPECT_EQ(Object_Add(), 11);
    EXPECT_FALSE(Object_Delete(10));
}

TEST_F(ObjectTest, RepeatedNamesFindTheObjectTheTableWalkMeetsFirst)
{
    // The walk goes bucket by bucket (the index's low nine bits), so object
    // 520 comes before object 10 although its index is higher.
    std::vector<std::optional<ObjectDesc>> many;
    for (int i = 0; i < 700; ++i) many.push_back(Obj("o" + std::to_string(i), -1));
    many[10] = Obj("twin", -1);
    // 520 & 511 is 8, so this record sits in bucket 8 and is met before bucket 10.
    many[520] = Obj("twin", -1);
    many[3] = Obj("pair", -1);
    many[515] = Obj("pair", -1); // the same bucket as 3, entered later
    many[600] = std::nullopt;
    Build(many);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Object_Find("twin"), 520);
    EXPECT_EQ(Object_Find("pair"), 3);
    EXPECT_EQ(Object_Find("o699"), 699);
    EXPECT_EQ(Object_Find("o600"), -1);
    EXPECT_EQ(Object_Lookup(600), nullptr);
    EXPECT_EQ(Object_Lookup(700), nullptr);
    EXPECT_EQ(Object_Lookup(-1), nullptr);

    // Deleting the record that a name resolved to must uncover the next one of the same name, in
    // another bucket (10) or in the same one (515), and in the end give -1.
    EXPECT_TRUE(Object_Delete(520));
    EXPECT_EQ(Object_Find("twin"), 10);
    EXPECT_TRUE(Object_Delete(3));
    EXPECT_EQ(Object_Find("pair"), 515);
    EXPECT_TRUE(Object_Delete(515));
    EXPECT_EQ(Object_Find("pair"), -1);

    // The new object goes after the last slot; the empty slot 600 is not filled.
    EXPECT_EQ(Object_Add(), 700);
    EXPECT_EQ(Object_Find("__newobject700"), 700);
    EXPECT_EQ(Object_Lookup(700)->index, 700);
    // An object defined far past the others is found by index and by name walk alike.
    ASSERT_NE(Object_Define(1 << 23), nullptr);
    EXPECT_EQ(Object_Lookup(1 << 23)->index, 1 << 23);
    EXPECT_EQ(Object_Find("twin"), 10);
    EXPECT_TRUE(Object_Delete(1 << 23));
    EXPECT_EQ(Object_Lookup(1 << 23), nullptr);
}

TEST_F(ObjectTest, CorruptEntriesAreRefused)
{
    Build({Obj("a", -1, {Ev(1, 0)})});
    // Follows the addresses from the entry down to the action, so that each case can break one
    // known word. The type table holds a count and then one address per type, so the list of type
    // 1 is found at types + 8; list and record are each followed by their word at + 4.
    uint32_t entry = U32(offset + 4);
    uint32_t types = entry + 68; // no shape points
    uint32_t list = U32(types + 4 + 1 * 4);
    uint32_t record = U32(list + 4);
    uint32_t action = U32(record + 4);
    // An address 16 bytes past the end of the image, so nothing can be read there.
    uint32_t outside = static_cast<uint32_t>(bytes.size()) + 16;
    struct Case
    {
        const char* what;
        uint32_t at, value;
    };
    // Sizes are picked to defeat careless arithmetic as well: 0x40000000 events of four address
    // bytes each come to 2^32, which wraps to 0 in 32 bits, and 0xFFFFFFFF is -1 when taken as
    // signed.
    const Case cases[] = {
        {"object count beyond the chunk", offset, 1000000},
        {"entry outside the file", offset + 4, outside},
        {"name outside the file", entry, outside},
        {"shape points the file cannot hold", entry + 64, 0x10000000},
        {"negative shape point count", entry + 64, 0xFFFFFFFF},
        {"event types beyond the file", types, 0x7FFFFFFF},
        {"event list outside the file", types + 8, outside},
        {"event count beyond the file", list, 0x40000000},
        {"event record outside the file", list + 4, outside},
        {"negative subtype", record, 0xFFFFFFFF},
        {"absurd subtype", record, 0x7FFFFFFF},
        {"action data outside the file", record + 4, outside},
        {"code text outside the file", action + 60, outside},
    };
    std::vector<uint8_t> good = bytes;
    for (const Case& c : cases)
    {
        // Each case starts from the intact image, so exactly one word is wrong and a refusal can
        // be put down to it.
        bytes = good;
        Put(c.at, c.value);
        vl_test::ConsoleCapture cap;
        EXPECT_FALSE(Load()) << c.what;
        // A refused load must not leave a half-read object behind.
        EXPECT_FALSE(Object_Exists(0)) << c.what;
    }
    // The intact image still loads after all the failures, so these came from the patched words
    // and left nothing behind that blocks a later load.
    bytes = good;
    EXPECT_TRUE(Load());

    // Subtypes index the tables: many large ones in a small file would claim gigabytes.
    std::vector<std::optional<ObjectDesc>> greedy;
    // Subtype 65535 needs a table of 65536 slots. Eighty objects ask for 5,242,880 slots and are
    // refused; forty ask for 2,621,440 and pass, so the limit on the total lies between the two.
    for (int i = 0; i < 80; ++i) greedy.push_back(Obj("g" + std::to_string(i), -1, {Ev(7, 65535)}));
    Build(greedy);
    vl_test::ConsoleCapture cap;
    EXPECT_FALSE(Load());
    greedy.resize(40);
    Build(greedy);
    EXPECT_TRUE(Load());
}

TEST_F(ObjectTest, ParentCyclesAreRefusedAndWalksEnd)
{
    struct Case
    {
        const char* what;
        // The value at position i is the parent of object i.
        std::vector<int32_t> parents;
        int32_t cyclic; // first object reported
    };
    // The reported object need not be in the ring: with {2, 0, 3, 2} object 0 leads to 2, then 3,
    // then 2 again, and 0 is named because the check starts there. In the last case 1 and 2 both
    // end at 0; meeting an ancestor already checked must not count as a cycle, so the first one
    // reported is 5.
    const Case cases[] = {
        {"own parent", {-1, 1}, 1},
        {"two in a ring", {1, 0}, 0},
        {"three in a ring below a root", {-1, 3, 1, 2}, 1},
        {"a tail leading into a ring", {2, 0, 3, 2}, 0},
        {"a ring after chains that end", {-1, 0, 1, 2, 5, 4}, 4},
        {"chains sharing an ancestor, then a ring", {-1, 0, 0, 1, 3, 6, 7, 5}, 5},
    };
    for (const Case& c : cases)
    {
        std::vector<std::optional<ObjectDesc>> objects;
        for (size_t i = 0; i < c.parents.size(); ++i)
            objects.push_back(Obj("o" + std::to_string(i), c.parents[i]));
        Build(objects);
        vl_test::ConsoleCapture cap;
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_TRUE(cap.Has("OBJT: the parents of object " + std::to_string(c.cyclic) + " form a cycle\n"))
            << c.what << cap.Text();
        EXPECT_EQ(Object_Count, 0);
    }

    // At run time: a parent that would close a ring is refused and nothing changes.
    Build({Obj("a", -1), Obj("b", 0), Obj("c", 1, {Ev(3, 0)})});
    ASSERT_TRUE(Load());
    // 2 leads to 1 and 1 to 0, so giving 0 the parent 2 would close the ring.
    EXPECT_FALSE(Object_SetParent(0, 2));
    EXPECT_FALSE(Object_SetParent(1, 1));
    EXPECT_EQ(Object_Lookup(0)->parent_index, -1);
    EXPECT_TRUE(Object_SetParent(0, 7)); // no such object: inheritance just ends there
    EXPECT_TRUE(Object_SetParent(0, -1));
    // A ring written straight into the records (as a script could) still ends every walk.
    Object_Lookup(0)->parent_index = 2;
    // Index and pointer are both set, so the ring is there for a walk that follows either of them.
    Object_Lookup(0)->parent = Object_Lookup(2);
    // The lookups ask for things no object in the ring has, so no hit can end the walk early; it
    // has to notice the ring itself.
    EXPECT_EQ(Object_Lookup(0)->FindEvent(3, 1), nullptr);
    EXPECT_FALSE(Object_Lookup(1)->IsDescendantOf(9));
    EXPECT_EQ(Event_Find(1, 4, 0, nullptr), nullptr);
    CInstance* i = World_CreateInstance(0, 0, 1);
    Object_BuildEventLists();
    // Only object 2 has the step event; 0 inherits it directly and 1 by way of 0, so all three are
    // listed.
    EXPECT_EQ(Object_EventList(3, 0), (std::vector<int32_t>{0, 1, 2}));
    // No expectation follows: moving an instance between objects of a ring passes the test by
    // returning at all.
    i->SetObjectIndex(2, true);
}

TEST_F(ObjectTest, LargeTablesCheckChainsAndLinkParentsAsSmallOnes)
{
    // Past one bucket per index the walk order differs from the index order:
    // the ring {2, 514} is met first through 513, which leads into it.
    std::vector<std::optional<ObjectDesc>> objects;
    for (int i = 0; i < 600; ++i) objects.push_back(Obj("o" + std::to_string(i), -1));
    objects[2] = Obj("o2", 514);
    objects[514] = Obj("o514", 2);
    // 513 is in bucket 1 (513 & 511), while 2 and 514 share bucket 2. By index order object 2
    // would be reported instead.
    objects[513] = Obj("o513", 514);
    Build(objects);
    {
        vl_test::ConsoleCapture cap;
        EXPECT_FALSE(Load());
        EXPECT_TRUE(cap.Has("OBJT: the parents of object 513 form a cycle\n")) << cap.Text();
        EXPECT_EQ(Object_Count, 0);
    }
    // Parents that name no record end their chains; the others are linked.
    objects[2] = Obj("o2", 700);
    // Two ways to name no record: 700 lies past the last of the 600 slots, and slot 5 is emptied
    // below. Both must load without error and leave the parent pointer null.
    objects[514] = Obj("o514", 5);
    objects[5] = std::nullopt;
    objects[513] = Obj("o513", 514);
    objects[599] = Obj("o599", 513);
    Build(objects);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Object_Lookup(2)->parent, nullptr);
    EXPECT_EQ(Object_Lookup(514)->parent, nullptr);
    EXPECT_EQ(Object_Lookup(513)->parent, Object_Lookup(514));
    EXPECT_EQ(Object_Lookup(599)->parent, Object_Lookup(513));
    EXPECT_TRUE(Object_Lookup(599)->IsDescendantOf(514));
}

TEST_F(ObjectTest, PrepareListsObjectsInTheTableWalkOrder)
{
    std::vector<std::optional<ObjectDesc>> objects;
    // 515 objects put two records into each of the buckets 0, 1 and 2 and one into each of the
    // rest, so both kinds of bucket appear in the listing.
    for (int i = 0; i < 515; ++i) objects.push_back(Obj("o" + std::to_string(i), -1));
    // Long enough to show a name cut short by a fixed line buffer of 256 bytes.
    const std::string longName(300, 'n');
    objects[4] = Obj(longName, -1);
    Build(objects);
    ASSERT_TRUE(Load());
    // Prepares again with a capture of its own, so each text holds one listing and reflects the
    // table as it is at that moment.
    auto lines = []
    {
        vl_test::ConsoleCapture cap;
        EXPECT_TRUE(Object_Prepare());
        return cap.Text();
    };
    std::string text = lines();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_TRUE(text.rfind("Preparing 515 objects:\n\tObjects 0: o0\n\tObjects 512: o512\n\tObjects 1: o1\n"
                           "\tObjects 513: o513\n\tObjects 2: o2\n\tObjects 514: o514\n\tObjects 3: o3\n",
                           0) == 0)
        << text.substr(0, 200);
    EXPECT_NE(text.find("\tObjects 3: o3\n\tObjects 4: " + longName + "\n\tObjects 5: o5\n"),
              std::string::npos);
    const std::string last = "\tObjects 511: o511\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // A record entered again below a higher one in its bucket comes after it.
    ASSERT_TRUE(Object_Delete(1));
    // The record made again has an empty name, hence the bare "Objects 1: " below, and it stands
    // behind 513 in bucket 1.
    ASSERT_NE(Object_Define(1), nullptr);
    text = lines();
    EXPECT_NE(text.find("\tObjects 0: o0\n\tObjects 512: o512\n\tObjects 513: o513\n\tObjects 1: \n"
                        "\tObjects 2: o2\n"),
              std::string::npos)
        << text.substr(0, 200);
    // A record far past the others keeps every bucket's order and joins the end of its own.
    ASSERT_NE(Object_Define(1 << 23), nullptr);
    // 1 << 23 is 8388608; its low nine bits are 0, so it belongs to bucket 0, behind 0 and 512.
    text = lines();
    EXPECT_NE(text.find("\tObjects 0: o0\n\tObjects 512: o512\n\tObjects 8388608: \n\tObjects 513: o513\n"
                        "\tObjects 1: \n\tObjects 2: o2\n"),
              std::string::npos)
        << text.substr(0, 200);
    EXPECT_EQ(Object_Find("o513"), 513);
    EXPECT_TRUE(Object_Delete(513));
    EXPECT_TRUE(Object_Delete(1 << 23));
    text = lines();
    EXPECT_NE(text.find("\tObjects 0: o0\n\tObjects 512: o512\n\tObjects 1: \n\tObjects 2: o2\n"),
              std::string::npos)
        << text.substr(0, 200);
}

// A precompiled game of 700 object slots: some empty, one with a long name, one whose name holds
// a line break, events on a few (the last in the walk's order is object 510, so the walk's last
// record, 511, has none).
std::vector<uint8_t> PrecompiledObjects()
{
    // EXPECT is used because ASSERT needs a function returning void.
    vl_test::AsmProgram p;
    EXPECT_TRUE(p.Add("a", "exit.i\n")) << p.error;
    EXPECT_TRUE(p.Add("b", "exit.i\n")) << p.error;
    std::vector<std::optional<ObjectDesc>> objects;
    // Every fifth object hangs below its neighbour: 5 has parent 4, 10 has parent 9. Object 0 gets
    // -1 by either branch.
    for (int i = 0; i < 700; ++i) objects.push_back(Obj("o" + std::to_string(i), i % 5 == 0 ? i - 1 : -1));
    objects[3] = std::nullopt;
    objects[600] = std::nullopt;
    objects[7] = Obj(std::string(300, 'n'), -1);
    // Its parent 600 is an empty slot, so no link can be made.
    objects[8] = Obj("two\nlines", 600);
    // The third number picks the code block, 0 for "a" and 1 for "b"; the text stays empty since
    // the code is assembled already.
    objects[2]->events = {ObjectEventDesc{3, 0, 0, ""}};
    objects[510]->events = {ObjectEventDesc{3, 0, 1, ""}, ObjectEventDesc{7, 4, 0, ""}};
    // 698 & 511 is 186, so despite its higher index this object is walked before 510.
    objects[698]->events = {ObjectEventDesc{0, 0, 1, ""}};
    GameFileBuilder b;
    b.Header({});
    p.AddTo(b);
    b.Objects(objects);
    return b.Build();
}

struct Prepared
{
    std::string text;            // from "Preparing" on
    CurrentEventRecord event{};  // as the preparation left it
    // A linked parent is given by index; -1 stands for no link, be it that no parent was named or
    // that the named one has no record.
    std::vector<int32_t> parent; // each record's linked parent, -2 for no record
};

// Loads the game (changing the table as change says) and prepares it, the console read by a tap
// or going to standard output alone.
Prepared LoadAndPrepare(
    const std::vector<uint8_t>& bytes, bool tapped, const std::function<void()>& change = [] {})
{
    // Called several times within one test, so it cannot rely on the fixture for a fresh table.
    Game_Reset();
    Prepared out;
    CurrentEvent = CurrentEventRecord{};
    ByteReader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Pushes out earlier console text, which would otherwise end up in the capture that starts
    // next.
    Console_Flush();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r));
    change();
    {
        // The optional lets the tap exist in one mode only, and the block ends it before the flush
        // and the reading of standard output.
        std::optional<vl_test::ConsoleCapture> cap;
        if (tapped) cap.emplace();
        EXPECT_TRUE(Object_Prepare());
        if (tapped) out.text = cap->Text();
    }
    // Text still held by the console must reach standard output before the capture is taken.
    Console_Flush();
    std::string printed = testing::internal::GetCapturedStdout();
    // Drops what loading printed. If "Preparing" is missing, find gives npos; capping it at the
    // size yields an empty text where substr would throw.
    if (!tapped) out.text = printed.substr(std::min(printed.find("Preparing"), printed.size()));
    out.event = CurrentEvent;
    for (int32_t i = 0; i < Object_Count; ++i)
    {
        const CObjectClass* o = Object_Lookup(i);
        out.parent.push_back(o == nullptr ? -2 : o->parent != nullptr ? o->parent->index : -1);
    }
    return out;
}

// Listing, parent links and the current-event record left behind must not depend on whether the
// console is tapped. Each table change is tried in both modes, since it may alter the walk's
// order, its last event or the links.
TEST_F(ObjectTest, PrecompiledPrepareWritesWhatTheWalkWrites)
{
    const std::vector<uint8_t> bytes = PrecompiledObjects();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as loaded", [] {}},
        {"a record deleted and made again",
         []
         {
             ASSERT_TRUE(Object_Delete(1));
             ASSERT_NE(Object_Define(1), nullptr);
         }},
        {"a record deleted", [] { ASSERT_TRUE(Object_Delete(510)); }},
        {"a record added", [] { Object_Add(); }},
        {"a parent set", [] { ASSERT_TRUE(Object_SetParent(4, 2)); }},
        {"a record far past the table", [] { ASSERT_NE(Object_Define(1 << 23), nullptr); }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        const Prepared tapped = LoadAndPrepare(bytes, true, change);
        const Prepared plain = LoadAndPrepare(bytes, false, change);
        EXPECT_EQ(plain.text, tapped.text);
        EXPECT_EQ(plain.parent, tapped.parent);
        EXPECT_EQ(plain.event.object, tapped.event.object);
        EXPECT_EQ(plain.event.type, tapped.event.type);
        EXPECT_EQ(plain.event.subtype, tapped.event.subtype);
    }
    // Agreement of the two modes would not reveal a mistake common to both, so the untapped result
    // is also checked against fixed values.
    const Prepared loaded = LoadAndPrepare(bytes, false);
    EXPECT_EQ(loaded.text.rfind(
                  "Preparing 700 objects:\n\tObjects 0: o0\n\tObjects 512: o512\n\tObjects 1: o1\n", 0),
              0u);
    EXPECT_NE(loaded.text.find("\tObjects 8: two\nlines\n\tObjects 520: o520\n"), std::string::npos);
    EXPECT_EQ(loaded.text.find("\tObjects 600:"), std::string::npos);
    // The object is that of the last record walked, 511, which has no events. Type and subtype
    // therefore remain from the last event met, 7/4 of object 510.
    EXPECT_EQ(loaded.event.object, 511);
    EXPECT_EQ(loaded.event.type, 7);
    EXPECT_EQ(loaded.event.subtype, 4);
    EXPECT_EQ(loaded.parent[5], 4);
    EXPECT_EQ(loaded.parent[8], -1); // its parent's slot is empty
}

TEST_F(ObjectTest, EventTablesGrowFromTheirFirstSlot)
{
    Build({Obj("a", -1, {Ev(2, 0, "x = 1;"), Ev(3, 0, "x = 2;")})});
    ASSERT_TRUE(Load());
    CObjectClass* o = Object_Lookup(0);
    CEvent* alarm0 = o->GetEvent(2, 0);
    ASSERT_NE(alarm0, nullptr);
    // Growing the table keeps the event of subtype 0 and adds empty slots up to the new one.
    CEvent** slot = o->EventSlot(2, 5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
    *slot = new CEvent();
    // Slots for the subtypes 0 to 5.
    EXPECT_EQ(o->event_count[2], 6);
    // The same event object as before: growing replaces the table of pointers, not the events.
    EXPECT_EQ(o->GetEvent(2, 0), alarm0);
    EXPECT_EQ(o->events[2][3], nullptr);
    CEvent** step = o->EventSlot(3, 0);
    // Asking for a slot that exists neither grows the table nor makes an event; the address points
    // into the table itself.
    EXPECT_EQ(step, &o->events[3][0]);
    EXPECT_TRUE(o->HasOwnEvent());
    o->Clear();
    EXPECT_FALSE(o->HasOwnEvent());
    CEvent** again = o->EventSlot(2, 0);
    EXPECT_EQ(again, &o->events[2][0]);
    EXPECT_EQ(*again, nullptr);
    // The count starts over at 1 instead of staying at 6, so clearing dropped the table along with
    // its events.
    EXPECT_EQ(o->event_count[2], 1);
    // The table now holds a slot without an event, which deletion has to cope with.
    EXPECT_TRUE(Object_Delete(0));
}

TEST_F(ObjectTest, DeletingAnObjectLeavesItsInstancesSafe)
{
    Build({Obj("root", -1), Obj("mid", 0), Obj("leaf", 1)});
    ASSERT_TRUE(Load());
    CInstance* ofMid = World_CreateInstance(0, 0, 1);
    CInstance* ofLeaf = World_CreateInstance(0, 0, 2);
    CInstance unlisted(0, 0, 0, 1, false); // in no list, yet pointing at the record
    // The root counts the instances of mid and leaf, but not the unlisted one.
    EXPECT_EQ(Object_Lookup(0)->instances_with_descendants.count, 2);
    ASSERT_TRUE(Object_Delete(1));
    EXPECT_EQ(ofMid->object, nullptr);
    // The instance keeps the index of its former object; only the pointer is cleared, so code
    // using the pointer must expect null.
    EXPECT_EQ(ofMid->object_index, 1);
    EXPECT_EQ(unlisted.object, nullptr);
    EXPECT_EQ(Object_Lookup(2)->parent, nullptr);
    // The leaf's instance stays listed with its own object; the root lists nobody.
    EXPECT_EQ(Object_Lookup(2)->instances.count, 1);
    EXPECT_EQ(Object_Lookup(0)->instances_with_descendants.count, 0);
    CInstanceWalk walk;
    // A walk over an object without a record is refused by the return value.
    EXPECT_FALSE(Object_WalkInstances(1, &walk));
    // Changing and deleting the instances afterwards touches no freed record.
    ofMid->SetObjectIndex(0, true);
    EXPECT_EQ(Object_Lookup(0)->instances.count, 1);
    Instance_SetDestroyed(ofLeaf, true);
    World_RemoveDestroyed();
    World_Clear();
    EXPECT_EQ(Object_Lookup(0)->instances.count, 0);
}

TEST_F(ObjectTest, PrepareCompilesEveryObjectAndReportsSourceText)
{
    Build({Obj("o0", -1), Obj("needs source", -1, {Ev(3, 2, "x = ;")})});
    ASSERT_TRUE(Load());
    // The error state is shared, so it is cleared before the test and again after the failure it
    // provokes, which would otherwise carry over.
    Code_Error_Reset();
    vl_test::ConsoleCapture cap;
    EXPECT_FALSE(Object_Prepare());
    // The object that fails to compile is still listed; the failure shows in the result and in the
    // message.
    EXPECT_TRUE(cap.Has("Preparing 2 objects:\n\tObjects 0: o0\n\tObjects 1: needs source\n"));
    EXPECT_TRUE(cap.Has("COMPILATION ERROR in code action\n")) << cap.Text();
    // The code object exists even though its text does not compile. In its name the space of the
    // object's name becomes an underscore, and type 3 with subtype 2 appears as EndStep.
    EXPECT_STREQ(Object_Lookup(1)->GetEvent(3, 2)->code->name, "Object.needs_source.EndStep.0");
    Code_Error_Reset();
}
} // namespace
