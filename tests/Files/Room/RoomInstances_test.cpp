/*
 * Exercises how a room holds its instances: entry by depth, moves between the active and
 * deactivated lists, removal, lookup by id and by object, and rooms made from a definition or read
 * back from a save stream. The tests share the global object table and id counters, so the fixture
 * resets the game around each one and defines objects 0 and 1 anew. Order is checked by collecting
 * a list into a vector of pointers or ids and comparing it with the expected sequence.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Base/Base.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

namespace
{
class RoomInstances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        // These are the last ids already given out, so a test's first instance gets 100001 and its
        // first tile 10000001. The literal ids expected below depend on it.
        Instance_SetLastIds(100000, 10000000);
        Object_Define(0);
        Object_Define(1)->depth = -10;
    }
    void TearDown() override { Game_Reset(); }
};

// Follows the next links only; a wrong previous link would not show in the result.
std::vector<CInstance*> Active(const CRoom& r)
{
    std::vector<CInstance*> out;
    for (CInstance* i = r.active.first; i; i = i->next) out.push_back(i);
    return out;
}

TEST_F(RoomInstances, ActiveInstancesStayInDepthOrderThroughActivationAndDepthChanges)
{
    CRoom room;
    CInstance* a = room.CreateInstance(0, 0, 0);
    CInstance* b = room.CreateInstance(5, 5, 1);
    CInstance* c = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(a->id, 100001);
    EXPECT_EQ(c->id, 100003);
    // Object 1's depth of -10 puts b in front, while a and c tie at 0 and keep the order they were
    // created in.
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, a, c}));
    EXPECT_EQ(Instance_Find(100002), b);
    CObjectClass* o = Object_Lookup(0);
    EXPECT_EQ(o->instances.count, 2);

    a->deactivated = true;
    // Setting the flag is only the request; this call then moves the instance between the two
    // lists, in either direction.
    room.UpdateActivation();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, c}));
    EXPECT_EQ(room.deactivated_list.first, a);
    EXPECT_EQ(o->instances.count, 1);    // out of its object's lists
    EXPECT_EQ(Instance_Find(100001), a); // but still found by id
    a->deactivated = false;
    room.UpdateActivation();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, c, a})); // after those of equal depth
    EXPECT_EQ(room.deactivated_list.count, 0);
    EXPECT_EQ(o->instances.count, 2);

    // -20 is less than b's -10, so c passes both others and becomes the first.
    room.ChangeDepth(c, -20);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{c, b, a}));

    // Removal in two steps: the instance is marked, then the sweep takes out what is marked.
    // RemoveInstance below takes out a single instance without the mark.
    Instance_SetDestroyed(c, true);
    room.RemoveDestroyedInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, a}));
    EXPECT_EQ(Instance_Find(100003), nullptr);
    room.RemoveInstance(a);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b}));
    EXPECT_EQ(Instance_Find(100001), nullptr);
    // The room still holds b, but b belongs to object 1, so object 0's own list is empty.
    EXPECT_EQ(o->instances.count, 0);
}

// An object change gives a new depth where the instance stands; the next
// instance entered still goes before the first greater depth from the front.
TEST_F(RoomInstances, ADepthChangedInPlaceStillSteersTheNextEntry)
{
    Object_Define(2)->depth = 10;
    CRoom room;
    CInstance* a = room.CreateInstance(0, 0, 0);
    CInstance* b = room.CreateInstance(0, 0, 2);
    CInstance* c = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{a, c, b}));
    // The list now reads 10, 0, 10, which is out of order on purpose.
    a->SetObjectIndex(2, true); // depth 10, still first
    EXPECT_EQ(a->depth, 10);
    // The walk stops at once, because a's depth of 10 is greater than 0. So d lands at the very
    // front and not behind c, which has the same depth.
    CInstance* d = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{d, a, c, b}));
    // No depth in the list is greater than 10, so e goes to the end.
    CInstance* e = room.CreateInstance(0, 0, 2);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{d, a, c, b, e}));
    // Once the stray one moves by a depth change the list is in order again.
    room.ChangeDepth(a, 10);
    // The depth passed equals the one a already had, yet a is still taken out and entered again,
    // behind b and e.
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{d, c, b, e, a}));
    CInstance* f = room.CreateInstance(0, 0, 1);
    CInstance* g = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{f, d, c, g, b, e, a}));
    EXPECT_TRUE(room.active.InDepthOrder());

    // The minimal room's list follows the same rule.
    CInstance* m = World_CreateInstance(0, 0, 0);
    // m and n start at depths 0 and 10. Once m also becomes 10 in place, p at 0 enters before m,
    // and q at -10 before p.
    CInstance* n = World_CreateInstance(0, 0, 2);
    m->SetObjectIndex(2, true);
    CInstance* p = World_CreateInstance(0, 0, 0);
    CInstance* q = World_CreateInstance(0, 0, 1);
    std::vector<CInstance*> order;
    CInstanceWalk walk;
    ASSERT_TRUE(Room_WalkActive(&walk));
    for (CInstance* i = InstanceWalk_Next(&walk); i; i = InstanceWalk_Next(&walk)) order.push_back(i);
    EXPECT_EQ(order, (std::vector<CInstance*>{q, p, m, n}));
    // These instances live in the global minimal room, not in the local one, so they are cleared
    // by hand.
    World_Clear();
}

TEST_F(RoomInstances, ARunningRoomIsMadeFromItsDefinition)
{
    int32_t index = Room_Add();
    CRoom* source = Room_Data(index);
    source->width = 320;
    source->views[2]->visible = true;
    source->views[2]->view_surface_id = 7; // not copied
    // The fraction is dropped on the way to the live instance: 10.7 arrives as x 10. The id
    // returned here is also the id under which the live instance is found.
    int32_t first = source->AddInstanceDef(10.7, 20, 0);
    source->AddInstanceDef(1, 2, 1);
    RoomInstanceDef& d = source->definition->instances[0];
    d.xscale = 2;
    // The top byte is the alpha and the low three bytes the blend colour: 0x80 becomes 128/255,
    // and 0x112233 stays. The tile's 0x40FFFFFF splits the same way, into alpha 64/255.
    d.colour = 0x80112233;
    source->AddTileDef(0, 16, 0, 16, 16, 40, 50, 100, 1, 1, 0x40FFFFFF);

    CRoom live;
    live.Assign(source, true);
    EXPECT_EQ(live.width, 320);
    EXPECT_TRUE(live.views[2]->visible);
    EXPECT_EQ(live.views[2]->view_surface_id, -1);
    // Both rooms refer to one definition, so a change made through either is seen by the other.
    EXPECT_EQ(live.definition, source->definition);
    ASSERT_EQ(live.active.count, 2);
    CInstance* i = Instance_Find(first);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->x, 10);
    EXPECT_EQ(i->image_xscale, 2);
    EXPECT_EQ(i->image_blend, 0x112233);
    EXPECT_FLOAT_EQ(i->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(live.active.first->object_index, 1); // the deeper-in-front one first
    ASSERT_EQ(live.tile_count, 1);
    EXPECT_EQ(live.tiles[0].depth, 100);
    EXPECT_EQ(live.tiles[0].id, 10000001);
    EXPECT_DOUBLE_EQ(live.tiles[0].alpha, 64.0 / 255.0);
    // The table room itself holds no instances.
    EXPECT_EQ(source->active.count, 0);
}
} // namespace

namespace
{
TEST_F(RoomInstances, DefinedInstancesEnterByDepthInDefinitionOrderWithinADepth)
{
    // Objects 0 (depth 0) and 1 (depth -10) from the fixture, 2 deeper than
    // both, and 9 undefined (its instances keep depth 0).
    Object_Define(2)->depth = 5;
    int32_t index = Room_Add();
    CRoom* source = Room_Data(index);
    const int32_t objects[] = {0, 2, 1, 9, 1, 0, 2, 9, 1};
    std::vector<int32_t> ids;
    // ids[k] is the id of the definition made from objects[k]; the expected order and the loop at
    // the end rely on this pairing.
    for (int32_t o : objects) ids.push_back(source->AddInstanceDef(0, 0, o));

    CRoom live;
    live.Assign(source, true);
    std::vector<int32_t> got;
    for (CInstance* i : Active(live)) got.push_back(i->id);
    // -10: definitions 2, 4, 8; 0: 0, 3, 5, 7; 5: 1, 6.
    const std::vector<int32_t> expected = {ids[2], ids[4], ids[8], ids[0], ids[3],
                                           ids[5], ids[7], ids[1], ids[6]};
    EXPECT_EQ(got, expected);
    for (size_t k = 0; k < ids.size(); ++k)
    {
        CInstance* i = Instance_Find(ids[k]);
        ASSERT_NE(i, nullptr);
        // Instances of the undefined object 9 are made as well and keep that index.
        EXPECT_EQ(i->object_index, objects[k]);
        EXPECT_TRUE(Instance_IsLive(i));
    }
    // Entering afterwards still goes by depth, after those of equal depth.
    CInstance* late = live.CreateInstance(0, 0, 0);
    // ids[7] is the last instance at depth 0 and ids[1] the first at depth 5, so the newcomer
    // belongs exactly between them.
    EXPECT_EQ(late->previous->id, ids[7]);
    EXPECT_EQ(late->next->id, ids[1]);
}

TEST_F(RoomInstances, TheSavedRecordComesBackAndDamagedOnesAreRefused)
{
    CRoom room;
    room.SetCaption("saved");
    room.width = 333;
    room.persistent = true;
    room.code_text = VL_STRDUP("x = 1");
    room.backgrounds[7]->hspeed = 2.5;
    room.views_enabled = true;
    room.views[3]->object = 12;
    room.views[3]->view_surface_id = 4;
    CInstance* a = room.CreateInstance(3, 4, 0);
    room.CreateInstance(0, 0, 1);
    a->deactivated = true;
    // Run before saving, so that the record holds one active and one deactivated instance.
    room.UpdateActivation();
    RoomTile t;
    t.depth = 77;
    t.alpha = 0.5;
    t.visible = false;
    room.AddTile(t);
    CStream s;
    room.SaveToStream(&s);
    // The position after writing is the length of the record; the cuts and the patched copy below
    // are measured by it.
    const int64_t written = s.GetPosition();

    s.SetPosition(0);
    CRoom back;
    ASSERT_TRUE(back.LoadFromSaveStream(&s));
    EXPECT_STREQ(back.caption, "saved");
    EXPECT_EQ(back.width, 333);
    EXPECT_TRUE(back.persistent);
    EXPECT_STREQ(back.code_text, "x = 1");
    EXPECT_EQ(back.backgrounds[7]->hspeed, 2.5);
    EXPECT_TRUE(back.views_enabled);
    EXPECT_EQ(back.views[3]->object, 12);
    EXPECT_EQ(back.views[3]->view_surface_id, -1); // not part of the record
    ASSERT_EQ(back.active.count, 1);
    ASSERT_EQ(back.deactivated_list.count, 1);
    EXPECT_EQ(back.deactivated_list.first->id, a->id);
    EXPECT_EQ(back.deactivated_list.first->x, 3);
    ASSERT_EQ(back.tile_count, 1);
    EXPECT_EQ(back.tiles[0].depth, 77);
    EXPECT_FALSE(back.tiles[0].visible);

    // Another marker, and every cut of the record, are refused without a crash.
    CStream other;
    other.WriteInteger(541);
    other.SetPosition(0);
    CRoom refused;
    EXPECT_FALSE(refused.LoadFromSaveStream(&other));
    // The casts give the braced list a single element type, without which the loop would not
    // compile. The last cut lacks just one byte.
    for (int64_t cut : {int64_t(3), int64_t(40), written / 2, written - 1})
    {
        CStream part;
        part.Write(s.m_pBuffer, static_cast<int32_t>(cut));
        part.SetPosition(0);
        CRoom r;
        EXPECT_FALSE(r.LoadFromSaveStream(&part)) << cut;
    }

    // An instance whose variable list carries an unknown version stops the record
    // there instead of reading the rest of it out of step.
    CStream patched;
    patched.Write(s.m_pBuffer, static_cast<int32_t>(written));
    int32_t version = 0;
    int64_t at = 0;
    // Searches at every byte offset, since the version need not be aligned within the record;
    // memcpy keeps such reads valid.
    for (; at + 4 <= written; ++at)
    {
        std::memcpy(&version, patched.m_pBuffer + at, 4);
        if (version == 442) break;
    }
    // Without a match the loop ends with at + 4 beyond the record, and the test stops here instead
    // of patching past its end.
    ASSERT_LT(at + 4, written) << "the instance's variable list is in the record";
    version = 443;
    // Only this one value differs from the record that loaded above, so the refusal must come from
    // it.
    std::memcpy(patched.m_pBuffer + at, &version, 4);
    patched.SetPosition(0);
    CRoom r;
    EXPECT_FALSE(r.LoadFromSaveStream(&patched));
}
} // namespace
