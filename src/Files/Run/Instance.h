// The run-time instance of an object, as far as variable access and the
// bytecode machine reach it: identity, the destroyed mark and its own variables.
#pragma once

#include <cstdint>

class CVariableList;

class CInstance
{
public:
    bool destroyed = false;   // marked for removal; every walk skips it; false
    bool deactivated = false; // held in the room's deactivated list; false
    int32_t id = 0;           // instance id (100,000 and above for instances of the game)
    int32_t object_index = 0; // index of the instance's object
    float x = 0, y = 0;       // position in room pixels
    CVariableList* variables; // the instance's own variables, owned; a new empty list

    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool enterLists);
    virtual ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;
};
