// The run module's own state, shared by its files and nowhere else: the
// stored rooms and carried instances of room changes, and the minimal room's
// id table and active list. Run_Reset returns all of it to program start.
#pragma once

#include "Files/Platform/cARRAY.h"
#include "Files/Run/Run_IdTable.h"
#include "Platform/Hash.h"

#include <cstdint>
#include <vector>

class CInstance;
class CPath;
class CRoom;
struct PathPoint;

struct RunState
{
    // First, so it is destroyed last: the stored rooms leave it as they go.
    CInstanceIdTable ids;       // instances by id (not owned); empty
    cARRAY_CLASS<CRoom> stored; // a slot per room index: the running room, or a persistent one kept; empty
    cARRAY_CLASS_NO_DELETE<CInstance> kept; // persistent instances going to the next room (owned); empty
    int32_t keptCount = 0;                  // kept slots in use; 0
    std::vector<CInstance*> active;         // the minimal room's active list, ascending depth; empty
    bool activeInOrder = true;              // no depth changed in place has put active out of order; true
    bool roomCurrent = false;               // the minimal room stands for the running room; false
    uint64_t dispatchCounter = 0;           // number of the next event dispatch, stamped on new instances; 0
};
extern RunState s_Run;

// Deletes the kept instances (their slots stay).
void Run_DeleteKept();

// Writes the points as the path's control points: straight, open, computed once.
void Motion_SetPath(CPath* path, const std::vector<PathPoint>& points);
