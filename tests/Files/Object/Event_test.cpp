// Events of a whole game file: objects with parents whose events are
// assembled bytecode, performed for instances through the dispatch walks.
#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Assembler.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using vl_test::AsmProgram;
using vl_test::GameFileBuilder;
using vl_test::ObjectDesc;
using vl_test::ObjectEventDesc;

namespace
{
std::string g_Log;
std::map<int32_t, std::string> g_Names; // instance id -> name in the log

std::string NameOf(const CInstance* i)
{
    if (i == nullptr) return "?";
    auto it = g_Names.find(i->id);
    return it != g_Names.end() ? it->second : std::to_string(i->id);
}

// note(tag): who ran what, with the current-event record.
void Note(ScriptValue* r, CInstance* self, CInstance*, int32_t argc, ScriptValue* args)
{
    g_Log += NameOf(self) + ":" + (argc > 0 && args[0].string ? args[0].string : "") + "@" +
             std::to_string(CurrentEvent.object) + "/" + std::to_string(CurrentEvent.type) + "/" +
             std::to_string(CurrentEvent.subtype) + " ";
    r->real = 0;
}

// inherited(): the same event of the parent of the object whose event runs.
void Inherited(ScriptValue* r, CInstance* self, CInstance* other, int32_t, ScriptValue*)
{
    CObjectClass* o = Object_Lookup(CurrentEvent.object);
    if (o != nullptr) Event_Perform(self, other, o->parent_index, CurrentEvent.type, CurrentEvent.subtype);
    r->real = 0;
}

// spawn(object): a new instance in the room.
void Spawn(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue* args)
{
    CInstance* i = World_CreateInstance(0, 0, static_cast<int32_t>(args[0].real));
    g_Names[i->id] = "new" + std::to_string(g_Names.size());
    r->real = i->id;
}

// wipe(): every instance of the room destroyed and deleted at once.
void Wipe(ScriptValue* r, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    CInstanceWalk walk;
    Room_WalkActive(&walk);
    for (CInstance* i = InstanceWalk_Next(&walk); i != nullptr; i = InstanceWalk_Next(&walk))
        Instance_SetDestroyed(i, true);
    World_RemoveDestroyed();
    r->real = 0;
}

std::string NoteCode(const std::string& tag)
{
    return "push.s \"" + tag + "\"\nconv.s.v\ncall.i note 1\npopz.v\n";
}

class EventTest : public ::testing::Test
{
protected:
    std::vector<uint8_t> bytes;

    void SetUp() override
    {
        Game_Reset();
        Code_Function_Add("note", &Note, 1);
        Code_Function_Add("inherited", &Inherited, 0);
        Code_Function_Add("spawn", &Spawn, 1);
        Code_Function_Add("wipe", &Wipe, 0);
        Variable_Init();
        Variable_Prepare();
        g_Log.clear();
        g_Names.clear();
        RoomChangeRequest = ROOM_CHANGE_NONE;
        CurrentEvent = CurrentEventRecord{};
    }
    void TearDown() override
    {
        World_Clear();
        Game_Reset();
    }

    // Objects: 0 parent (step, user event 0), 1 child of 0 (step calling the
    // parent's, then its own note), 2 grandchild of 1 (no events), 3 spawner
    // (step makes another spawner), 4 wiper (begin step deletes everyone).
    void LoadGame()
    {
        AsmProgram p;
        ASSERT_TRUE(p.Add("code_Object_parent_Step_0", NoteCode("P.step"))) << p.error;
        ASSERT_TRUE(p.Add("code_Object_child_Step_0", "call.i inherited 0\npopz.v\n" + NoteCode("C.step")))
            << p.error;
        ASSERT_TRUE(p.Add("code_Object_spawner_Step_0", NoteCode("S.step") +
                                                            "push.e 3\nconv.i.v\ncall.i spawn 1\n"
                                                            "popz.v\n"))
            << p.error;
        ASSERT_TRUE(p.Add("code_Object_wiper_Step_1", NoteCode("W.begin") + "call.i wipe 0\npopz.v\n"))
            << p.error;
        ASSERT_TRUE(p.Add("code_Object_parent_Other_10", NoteCode("P.user0"))) << p.error;
        ASSERT_TRUE(p.Add("code_Object_reborn_Step_2", NoteCode("R.end") +
                                                           "call.i wipe 0\npopz.v\npush.e 5\nconv.i.v\n"
                                                           "call.i spawn 1\npopz.v\n"))
            << p.error;
        GameFileBuilder b;
        vl_test::HeaderDesc h;
        h.lastInstanceId = 100500;
        b.Header(h);
        b.Options({});
        p.AddTo(b);
        auto ev = [](int32_t type, int32_t subtype, int32_t block) {
            return ObjectEventDesc{type, subtype, block, ""};
        };
        auto obj = [](const std::string& name, int32_t parent, std::vector<ObjectEventDesc> events)
        {
            ObjectDesc d;
            d.name = name;
            d.parent = parent;
            d.events = std::move(events);
            return d;
        };
        b.Objects({obj("parent", -1, {ev(3, 0, 0), ev(7, 10, 4)}), obj("child", 0, {ev(3, 0, 1)}),
                   obj("grandchild", 1, {}), obj("spawner", -1, {ev(3, 0, 2)}),
                   obj("wiper", -1, {ev(3, 1, 3)}), obj("reborn", -1, {ev(3, 2, 5)})});
        bytes = b.Build();
        ByteReader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
        vl_test::ConsoleCapture cap;
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r)) << cap.Text();
        ASSERT_TRUE(Object_Prepare());
        Object_BuildEventLists();
    }

    CInstance* Make(const std::string& name, int32_t object)
    {
        CInstance* i = World_CreateInstance(0, 0, object);
        g_Names[i->id] = name;
        return i;
    }
};

TEST_F(EventTest, StepEventsRunThroughParentsWithTheRecordKept)
{
    LoadGame();
    EXPECT_EQ(Object_EventList(3, 0), (std::vector<int32_t>{0, 1, 2, 3}));
    Make("g", 2);
    CInstance* c = Make("c", 1);
    Make("p", 0);
    EXPECT_EQ(c->id, 100502); // ids continue after the header's last id
    CurrentEvent = CurrentEventRecord{9, 9, 9, 0};
    Run_DispatchEvent(3, 0);
    // Objects in ascending order; an inherited event runs with the record of the
    // object it was found in, and the record comes back after a nested perform.
    EXPECT_EQ(g_Log, "p:P.step@0/3/0 "
                     "c:P.step@0/3/0 c:C.step@1/3/0 "
                     "g:P.step@0/3/0 g:C.step@1/3/0 ");
    EXPECT_EQ(CurrentEvent.object, 9);
    EXPECT_EQ(CurrentEvent.type, 9);

    g_Log.clear();
    Event_PerformAll(7, 10); // room order; only the parent's line has the event
    EXPECT_EQ(g_Log, "g:P.user0@0/7/10 c:P.user0@0/7/10 p:P.user0@0/7/10 ");

    g_Log.clear();
    EXPECT_FALSE(Event_PerformSelf(c, c, 3, 2)); // nobody has an end step
    EXPECT_FALSE(Event_PerformSelf(nullptr, c, 3, 0));
    RoomChangeRequest = 3; // a pending room change stops every perform
    EXPECT_FALSE(Event_PerformSelf(c, c, 3, 0));
    Event_PerformAll(7, 10);
    EXPECT_EQ(g_Log, "");
}

TEST_F(EventTest, InstancesMadeByAnEventWaitForTheNextDispatch)
{
    LoadGame();
    Make("s", 3);
    Run_DispatchEvent(3, 0);
    EXPECT_EQ(g_Log, "s:S.step@3/3/0 ");
    g_Log.clear();
    Run_DispatchEvent(3, 0); // the one made last time takes part now, its own child waits
    EXPECT_EQ(g_Log, "s:S.step@3/3/0 new1:S.step@3/3/0 ");
    EXPECT_EQ(Object_Lookup(3)->instances.count, 4);
}

TEST_F(EventTest, InstancesDeletedDuringAWalkAreNotTouched)
{
    LoadGame();
    Make("w1", 4);
    Make("w2", 4);
    Make("p", 0);
    Run_DispatchEvent(3, 1); // w1 deletes everyone, w2 among them
    EXPECT_EQ(g_Log, "w1:W.begin@4/3/1 ");
    EXPECT_EQ(Object_Lookup(4)->instances.count, 0);
    Make("p2", 0);
    g_Log.clear();
    Run_DispatchEvent(3, 0);
    EXPECT_EQ(g_Log, "p2:P.step@0/3/0 ");
}

TEST_F(EventTest, AnInstanceMadeWhereADeletedOneStoodWaits)
{
    LoadGame();
    Make("r1", 5);
    Make("r2", 5);
    // r1 deletes both and makes another, which may take a freed instance's
    // place in memory: it is new to this dispatch all the same.
    Run_DispatchEvent(3, 2);
    EXPECT_EQ(g_Log, "r1:R.end@5/3/2 ");
    EXPECT_EQ(Object_Lookup(5)->instances.count, 1);
}

// The order of the step dispatch, of a walk of object 0's line and of the room after
// sequences of making, deleting and changing the object of instances.
TEST_F(EventTest, WalksKeepTheirOrderAcrossChanges)
{
    struct Case
    {
        std::vector<std::string> steps; // "make n obj", "delete n", "mark n" (destroyed), "change n obj"
        std::string dispatch;           // names in step-dispatch order
        std::string walk;               // names in the walk of object 0 and its descendants
        std::string room;               // names in the room's order
    };
    const std::vector<Case> cases = {
        {{"make a 0", "make b 0", "make c 0", "delete b"}, "a c", "a c", "a c"},
        {{"make a 0", "make b 1", "make c 0", "make d 1", "mark a", "mark d"}, "c b", "b c", "b c"},
        {{"make a 0", "make b 1", "make c 0", "change a 1"}, "c b a", "b c a", "a b c"},
        {{"make a 0", "make b 0", "change a 2", "change a 0"}, "b a", "b a", "a b"},
        {{"make a 1", "make b 2", "make c 1", "delete a", "make d 1"}, "c d b", "b c d", "b c d"},
        {{"make a 2", "make b 0", "delete a", "delete b", "make c 2", "make d 0"}, "d c", "c d", "c d"},
        {{"make a 0", "make b 1", "make c 2", "change b 0", "change c 1", "change a 2"},
         "b c a",
         "b c a",
         "a b c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dispatch + " / " + c.walk);
        TearDown();
        SetUp();
        LoadGame();
        std::map<std::string, CInstance*> byName;
        for (const std::string& step : c.steps)
        {
            char verb[16] = {}, name[16] = {};
            int32_t object = -1;
            ASSERT_GE(std::sscanf(step.c_str(), "%15s %15s %d", verb, name, &object), 2);
            if (std::string(verb) == "make")
                byName[name] = Make(name, object);
            else if (std::string(verb) == "change")
                byName[name]->SetObjectIndex(object, true);
            else
            {
                Instance_SetDestroyed(byName[name], true);
                if (std::string(verb) == "delete") World_RemoveDestroyed();
            }
        }
        World_RemoveDestroyed(); // the marked ones go together
        Run_DispatchEvent(3, 0);
        // Each instance's first line is the parent's step, which every object of the line has.
        std::string dispatched;
        for (size_t at = g_Log.find("P.step"); at != std::string::npos; at = g_Log.find("P.step", at + 1))
        {
            size_t start = g_Log.rfind(' ', at);
            start = start == std::string::npos ? 0 : start + 1;
            dispatched += (dispatched.empty() ? "" : " ") + g_Log.substr(start, at - 1 - start);
        }
        EXPECT_EQ(dispatched, c.dispatch);
        std::string walked;
        CInstanceWalk walk;
        ASSERT_TRUE(Object_WalkInstances(0, &walk));
        while (CInstance* i = InstanceWalk_Next(&walk)) walked += (walked.empty() ? "" : " ") + NameOf(i);
        EXPECT_EQ(walked, c.walk);
        std::string inRoom;
        ASSERT_TRUE(Room_WalkActive(&walk));
        while (CInstance* i = InstanceWalk_Next(&walk)) inRoom += (inRoom.empty() ? "" : " ") + NameOf(i);
        EXPECT_EQ(inRoom, c.room);
    }
}

// What an object's chain resolves to is kept between performs: every change
// of parents, events or objects in the middle of a game shows at the next one.
TEST_F(EventTest, ChangedParentsEventsAndObjectsTakeEffectAtOnce)
{
    LoadGame();
    CInstance* g = Make("g", 2);
    // An event whose code is that of the parent's user event: it notes "P.user0".
    auto addStep = [](int32_t object, int32_t type, int32_t subtype)
    {
        CEvent** slot = Object_Define(object)->EventSlot(type, subtype);
        delete *slot;
        *slot = new CEvent();
        (*slot)->code = CCode::CCodeIndexed(4, false);
    };
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::string log; // of performing g's step
    } cases[] = {
        {"the grandparent's step", [] {}, "g:P.step@0/3/0 g:C.step@1/3/0 "},
        {"another parent", [] { ASSERT_TRUE(Object_SetParent(2, 3)); }, "g:S.step@3/3/0 "},
        {"no parent", [] { ASSERT_TRUE(Object_SetParent(2, -1)); }, ""},
        {"a parent not made yet", [] { ASSERT_TRUE(Object_SetParent(2, 9)); }, ""},
        {"the parent made", [] { Object_Define(9); }, ""},
        {"an event added to it", [&] { addStep(9, 3, 0); }, "g:P.user0@9/3/0 "},
        {"an event of its own", [&] { addStep(2, 3, 0); }, "g:P.user0@2/3/0 "},
        {"the object deleted", [] { ASSERT_TRUE(Object_Delete(2)); }, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        g_Log.clear();
        // Twice: the second perform finds what the first one resolved.
        for (int32_t k = 0; k < 2; ++k)
        {
            Event_Perform(g, g, 2, 3, 0);
            EXPECT_EQ(g_Log, c.log);
            g_Log.clear();
        }
        EXPECT_EQ(Object_Exists(2) && Object_Lookup(2)->HasEvent(3, 0), !c.log.empty());
    }

    // A draw event asked about before it exists, then added.
    Object_Define(2);
    EXPECT_FALSE(Object_Lookup(2)->HasEvent(8, 0));
    addStep(2, 8, 0);
    EXPECT_TRUE(Object_Lookup(2)->HasEvent(8, 0));
    // A new object made at the index has nothing of the old one.
    ASSERT_TRUE(Object_Delete(2));
    EXPECT_FALSE(Object_Define(2)->HasEvent(8, 0));
}

TEST_F(EventTest, EventsCompiledFromSourceText)
{
    GameFileBuilder b;
    b.Header({});
    b.Options({});
    ObjectDesc talker, kid;
    talker.name = "talker";
    talker.events = {ObjectEventDesc{3, 0, 0, "note(\"T.step\");"}};
    kid.name = "kid";
    kid.parent = 0;
    kid.events = {ObjectEventDesc{3, 0, 0, "inherited(); note(\"K.step\");"}};
    b.Objects({talker, kid});
    bytes = b.Build();
    ByteReader r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    vl_test::ConsoleCapture cap;
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r)) << cap.Text();
    ASSERT_TRUE(Object_Prepare()) << cap.Text();
    Object_BuildEventLists();
    EXPECT_STREQ(Object_Lookup(1)->GetEvent(3, 0)->code->name, "Object.kid.Step.0");
    Make("k", 1);
    Run_DispatchEvent(3, 0);
    EXPECT_EQ(g_Log, "k:T.step@0/3/0 k:K.step@1/3/0 ");
}

TEST_F(EventTest, NamesOfEventsAndKeys)
{
    struct Case
    {
        int32_t type, subtype;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {0, 0, "Create Event", "Create"},
        {2, 11, "Alarm Event for alarm 11", "Alarm 11"},
        {3, 1, " Step Event1", "BeginStep"},
        {3, 2, " Step Event2", "EndStep"},
        {4, 77, " Step Event<undefined>", "<undefined>"},
        {5, 65, "Keyboard Event for A-key Key", "A-key"},
        {6, 19, "Mouse Event for Joystick 1 Down", "Joystick 1 Down"},
        {6, 43, "Mouse Event for Joystick 2 Button 8", "Joystick 2 Button 8"},
        {7, 25, "Other Event: User Defined 15", "User Defined 15"},
        {7, 47, "Other Event: Outside View 7", "Outside View 7"},
        {7, 61, "Web Event: Sound Loaded", "Sound Loaded"},
        {7, 62, "Web Event: <unknown>", "<unknown>"},
        {8, 64, "Draw Event", "Draw"},
        {9, 97, "Key Press Event for Keypad-1 Key", "press Keypad-1"},
        {10, 121, "Key Release Event for F10 Key", "release F10"},
        {10, 200, "Key Release Event for <unknown> Key", "release <unknown>"},
        {11, 0, "<Unknown Event>", "<Unknown Event>"},
        {100000, 3, "<Unknown Event>", "<Unknown Event>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Event_Name(c.type, c.subtype), c.name);
        EXPECT_STREQ(Event_ShortName(c.type, c.subtype), c.shortName);
    }
    EXPECT_STREQ(KeyName(32), "<Space>");
    EXPECT_STREQ(KeyName(111), "Keypad /");
    EXPECT_FALSE(Library_RunInitCode()); // nothing fills the table
}
} // namespace
