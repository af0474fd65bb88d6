// Where instances are and how game code moves them: shape queries, place
// tests, nearest and furthest, counts, moving to contact and out of a
// collision, bouncing, snapping, wrapping, heading for a point, and creating,
// destroying and changing instances.
//
// The object argument picks the instances: RUN_ALL_INSTANCES every instance
// of the room, an id of 100,000 or more that instance, any other value an
// object index (its own and its descendants' instances). Destroyed and
// deactivated instances are never found. The room-change requests are in
// Run_Room.h.
#pragma once

#include <cstdint>

class CInstance;

constexpr int32_t RUN_ALL_INSTANCES = -3;
constexpr int32_t RUN_FIRST_INSTANCE_ID = 100000;

CInstance* Run_CollisionPoint(CInstance* self, float x, float y, int32_t object, bool precise, bool notSelf);
CInstance* Run_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                                  bool precise, bool notSelf);
CInstance* Run_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                                bool precise, bool notSelf);
CInstance* Run_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t object,
                             bool precise, bool notSelf);
CInstance* Run_InstancePosition(float x, float y, int32_t object);
bool Run_PositionMeeting(float x, float y, int32_t object);
int32_t Run_InstanceNumber(int32_t object);
CInstance* Run_InstanceNearest(float x, float y, int32_t object);
CInstance* Run_InstanceFurthest(float x, float y, int32_t object);

// Place tests: self moved to (x, y) for the test and back afterwards.
CInstance* Run_InstancePlace(CInstance* self, float x, float y, int32_t object);
bool Run_PlaceMeeting(CInstance* self, int32_t object, float x, float y);
bool Run_PlaceEmpty(CInstance* self, float x, float y);
bool Run_PlaceFree(CInstance* self, float x, float y);

// Movement. all = 1: every instance blocks, else only solid ones. A maximum
// distance of 0 or less means 1000 steps.
void Run_MoveContact(CInstance* self, float direction, float maxDistance, int32_t all);
bool Run_MoveOutside(CInstance* self, float direction, float maxDistance, int32_t all);
void Run_MoveBounce(CInstance* self, bool advanced, int32_t all);
void Run_MoveSnap(CInstance* self, float hgrid, float vgrid);
void Run_MoveWrap(CInstance* self, bool horizontal, bool vertical);
void Run_MoveTowardsPoint(CInstance* self, float x, float y, float speed);

// Life and change. An instance's destroy event runs once: destroying one that
// is destroyed, or is inside its own destroy event, does nothing.
void Run_PositionDestroy(float x, float y);
void Run_PositionChange(float x, float y, int32_t object, bool perform);
CInstance* Run_InstanceCreate(int32_t object, float x, float y);
void Run_InstanceDestroy(CInstance* self);
void Run_InstanceChange(CInstance* self, int32_t object, bool perform);
void Run_InstanceSetSprite(CInstance* self, int32_t sprite);

// Writes the back buffer as a 24-bit BMP file into the save area.
void Run_ScreenSave(const char* fileName);
// The text followed by n, in a buffer the next call overwrites.
const char* Run_MessageWithNumber(const char* text, int32_t n);
