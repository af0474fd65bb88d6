// The run-time instance of an object: what sits in a room, moves, collides and
// runs its object's events. Reals are single precision, as instances store them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CVariableList;
class CObjectClass;
class CPhysicsObject;
class CCode;
class CStream;
class CRoom;
template <typename T> struct TInstanceList;
class CInstance;
class CInstanceNodeList;
template <typename T> struct SLinkedListNode;

// A slot of the instance pool taken ahead (Instance_TakeSlots), for the
// instance made in it.
struct CInstanceSlot
{
    void* at; // from Instance_TakeSlots
};

struct CInstanceListLink
{
    CInstanceNodeList* list;          // an object's list holding the instance
    SLinkedListNode<CInstance>* node; // the instance's node in it
};

// Aligned to a cache line, so that each instance's first lines hold what the
// frame's walks read: line one the dispatch and the motion, line two the box,
// the frame and what the walks of every frame keep (the previous position,
// the path), line three the rest of the drawing fields and the room links.
// The walks that every frame makes over every instance read only the first
// two lines.
class alignas(64) CInstance
{
public:
    bool bbox_dirty = true; // the box must be recomputed before it is read; true
    bool destroyed = false; // marked for removal, through Instance_SetDestroyed; every walk skips it; false
    bool visible = true;    // drawn by the room; object's flag
    bool solid = false;     // solid for collision handling; object's flag
    int32_t id;             // instance id (100,000 and above for instances of the game)
    int64_t creation_stamp; // dispatch counter at construction; current counter
    int32_t object_index;   // index of the instance's object
    float x, y;             // room pixels
    float direction = 0;    // degrees 0 to 360; 0
    float speed = 0;        // pixels per step; 0
    float friction = 0;     // speed lost per step; 0
    float gravity_direction = 270;           // degrees; 270
    float gravity = 0;                       // added to the motion each step; 0
    float hspeed = 0, vspeed = 0;            // motion components, y down; 0
    int32_t bbox_left = 0, bbox_top = 0;     // room pixels; 0
    int32_t bbox_right = 0, bbox_bottom = 0; // room pixels, inclusive; 0
    bool precise = false;                    // the mask asks for per-pixel tests; from the box computation
    int32_t sprite_index = -1;               // sprite drawn, -1 none; object's sprite
    float image_index = 0;                   // current frame (fractional); 0
    float image_speed = 1;                   // frames per step; 1
    int32_t mask_index = -1;                 // collision sprite, -1 = sprite_index; object's mask
    int32_t path_index = -1;                 // path followed, -1 none
    CObjectClass* object = nullptr;          // the object record; null when the index names none
    float xprevious, yprevious;              // position at the start of the step
    float path_position = 0;                 // 0 to 1 along the path; 0
    float path_positionprevious = 0;         // position at the start of the step; 0
    float image_xscale = 1;                  // 1
    float image_yscale = 1;                  // 1
    float image_angle = 0;                   // degrees, counter-clockwise; 0
    float image_alpha = 1;                   // 0 to 1; 1
    int32_t image_blend = 0xFFFFFF;          // colour 0x00BBGGRR; white
    CInstance* next = nullptr;               // links of the room list that holds it; null
    CInstance* previous = nullptr;
    float depth = 0;                               // larger is further back; object's depth
    bool persistent = false;                       // carried into the next room; object's flag
    bool deactivated = false;                      // held in the room's deactivated list; false
    bool carried_over = false;                     // came in from the previous room; false
    bool created = false;                          // its create event has run; false
    float path_speed = 0;                          // pixels per step, negative backwards; 0
    CPhysicsObject* physics_body = nullptr;        // body in the room's physics world; null
    float xstart, ystart;                          // position at construction
    int32_t alarm[12];                             // step counters, -1 not set; all -1
    CVariableList* variables;                      // the instance's own variables, owned; empty
    float path_scale = 1;                          // 1
    float path_orientation = 0;                    // degrees; 0
    int32_t path_endaction = 0;                    // 0 stop, 1 restart, 2 continue, 3 reverse; 0
    float path_xstart = 0, path_ystart = 0;        // where the path's first point lies in the room
    int32_t timeline_index = -1;                   // -1 none
    float timeline_position = 0;                   // moment reached; 0
    float timeline_speed = 1;                      // moments per step; 1
    bool timeline_running = false;                 // false
    bool timeline_loop = false;                    // false
    CCode* creation_code = nullptr;                // room definition's code, not owned; null
    bool in_room = false;                          // held (and owned) by a room list; false
    TInstanceList<CInstance>* room_list = nullptr; // the room list that links it; null
    float room_list_depth = 0;                     // the depth that list filed it under; 0
    bool in_object_lists = false;                  // entered in its object's lists; false
    std::vector<CInstanceListLink> object_links;   // where in those lists it stands; empty

    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool enterLists);
    virtual ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    void SetObjectIndex(int32_t objectIndex, bool enterLists);
    // A new depth that leaves the instance where it stands in its list.
    void SetDepthInPlace(float value);
    void LeaveObjectLists();
    void Assign(const CInstance* source, bool enterLists);

    // Unchanged bits are not written again, so that a still instance's line
    // stays clean through the walks of a frame.
    void SetPosition(float px, float py)
    {
        if (px != x || py != y) bbox_dirty = true;
        if (std::bit_cast<uint32_t>(px) != std::bit_cast<uint32_t>(x)) x = px;
        if (std::bit_cast<uint32_t>(py) != std::bit_cast<uint32_t>(y)) y = py;
    }
    void SetSpriteIndex(int32_t sprite);
    void SetMaskIndex(int32_t mask);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);
    void SetDirection(float degrees);
    void SetSpeed(float s);
    void SetHSpeed(float s);
    void SetVSpeed(float s);
    int32_t GetAlarm(int32_t index) const; // -1 outside 0..11
    void SetAlarm(int32_t index, int32_t value);
    int32_t GetImageNumber() const; // frames of sprite_index, 0 without the sprite
    void SetPathPosition(float p);
    void SetPathPositionPrevious(float p);
    void GetBoundingBox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    void ComputeBoundingBox();

    void UpdatePolarSpeed();
    void UpdateComponentSpeed();
    void AddMotion(float direction, float speed);
    void ApplyFrictionGravity();
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                   int32_t endAction);
    bool AdvancePath(); // true when the path's end was reached in this step

    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool precise);

    // A fixture in the room's physics world when the object uses physics and
    // the sprite exists; false when none is made.
    bool CreatePhysicsFixture(CRoom* room);

    void SaveToStream(CStream* s);
    void LoadFromStream(CStream* s);

    // Instances are kept side by side in blocks of their own, in the order
    // they are made: the walks of every frame then read memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    static void* operator new(std::size_t size, CInstanceSlot slot);
    static void operator delete(void* p, CInstanceSlot slot); // the constructor failed
};

// Slots for count instances, in the order instances made one by one would
// take them (ascending in memory). A room places the instances it makes at
// its start in the slots of the order its list will hold them in, so that
// its walks read memory in order; a slot left unused goes back through
// Instance_GiveSlot.
void Instance_TakeSlots(size_t count, std::vector<void*>* out);
void Instance_GiveSlot(void* slot);

// Whether the pointer names an instance that is constructed and not yet deleted.
bool Instance_IsLive(const CInstance* instance);
// Instances deleted since the start: a walk that saw it unchanged across a
// visit knows every instance it held is still there without asking each one.
extern uint64_t Instance_Deleted; // 0
inline uint64_t Instance_DeletedCount()
{
    return Instance_Deleted;
}
// Marks or unmarks an instance for removal. Live instances marked are
// counted: a frame with none marked does not look for any to remove.
void Instance_SetDestroyed(CInstance* instance, bool value);
size_t Instance_MarkedDestroyed();

// Every instance that points at the object record forgets it (the record is
// about to be deleted; null: every record); their object index stays.
void Instance_DropObject(const CObjectClass* object);
