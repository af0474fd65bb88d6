#include "Files/Run/Run_World.h"

#include "Files/Run/Instance.h"
#include "Files/Variable/Variable.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace
{
using InstanceList = std::vector<CInstance*>;
std::unordered_map<int32_t, CInstance*> g_Ids;
InstanceList g_Active;
bool g_RoomCurrent = false;
std::map<int32_t, InstanceList> g_Objects;
} // namespace

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex, bool)
    : id(instanceId), object_index(objectIndex), x(px), y(py), variables(new CVariableList())
{
}

CInstance::~CInstance()
{
    delete variables;
}

CInstance* Instance_Find(int32_t id)
{
    auto it = g_Ids.find(id);
    return it == g_Ids.end() ? nullptr : it->second;
}

void Instance_Add(CInstance* instance)
{
    if (instance != nullptr) g_Ids.emplace(instance->id, instance);
}

void Instance_Remove(int32_t id)
{
    g_Ids.erase(id);
}

bool Room_WalkActive(CInstanceWalk* walk)
{
    walk->list = &g_Active;
    walk->index = 0;
    return g_RoomCurrent;
}

bool Object_WalkInstances(int32_t objectIndex, CInstanceWalk* walk)
{
    walk->index = 0;
    auto it = g_Objects.find(objectIndex);
    walk->list = it == g_Objects.end() ? nullptr : &it->second;
    return walk->list != nullptr;
}

CInstance* InstanceWalk_Next(CInstanceWalk* walk)
{
    auto* list = static_cast<const InstanceList*>(walk->list);
    if (list == nullptr || walk->index < 0 || walk->index >= static_cast<int32_t>(list->size()))
        return nullptr;
    return (*list)[walk->index++];
}

void World_Reset()
{
    g_Ids.clear();
    g_Active.clear();
    g_Objects.clear();
    g_RoomCurrent = false;
}

void World_SetRoom(bool current)
{
    g_RoomCurrent = current;
}

void World_AddActive(CInstance* instance)
{
    g_RoomCurrent = true;
    g_Active.push_back(instance);
    Instance_Add(instance);
}

void World_AddObjectInstance(int32_t objectIndex, CInstance* instance)
{
    g_Objects[objectIndex].push_back(instance);
}

void World_DefineObject(int32_t objectIndex)
{
    g_Objects[objectIndex];
}
