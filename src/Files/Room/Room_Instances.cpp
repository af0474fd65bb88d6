/*
 * Creates, moves and deletes the live instances of a room, which owns them through its active and
 * deactivated lists. An instance enters the active list by depth and the id table in one step, and
 * must leave both before it is deleted. Changing the deactivated flag does not move an instance;
 * UpdateActivation does that later for all of them. Starting a room from its definition also lays
 * the instances out in memory in list order.
 */
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"

#include <algorithm>
#include <vector>

namespace
{
// Only this instance's own entry: another with the same id keeps its place.
void LeaveIdTable(CInstance* i)
{
    if (Instance_Find(i->id) == i) Instance_Remove(i->id);
}

void DeleteAll(TInstanceList<CInstance>& list)
{
    CInstance* i = list.first;
    // Forget empties the list but leaves the next links, which the loop still follows. The list
    // therefore reads as empty while the destructors run.
    list.Forget();
    while (i)
    {
        CInstance* next = i->next;
        i->next = i->previous = nullptr;
        i->in_room = false;
        LeaveIdTable(i);
        delete i;
        i = next;
    }
}

// The slot of each defined instance: the slots are taken in memory order and
// handed out in the order the room's list will hold the instances (by the
// depth each enters with, its object's; in definition order within a depth),
// so that the walks of every frame read the instances in memory order.
void PlaceByDepth(const RoomDefinition& def, std::vector<void*>* slotOf)
{
    const size_t count = def.instances.length > 0 ? static_cast<size_t>(def.instances.length) : 0;
    std::vector<void*> slots;
    Instance_TakeSlots(count, &slots);
    // Depths are few (one per object): a counting sort over their ranks.
    auto depthOf = [](int32_t object)
    {
        const CObjectClass* o = Object_Lookup(object);
        return o != nullptr ? o->depth : 0;
    };
    std::vector<int32_t> depths(count);
    for (size_t k = 0; k < count; ++k)
        depths[k] = depthOf(def.instances[static_cast<int32_t>(k)].object_index);
    std::vector<int32_t> distinct;
    // Skipping repeats of the depth just before keeps the array to sort short, as neighbours often
    // share an object; unique removes the rest after the sort.
    for (int32_t d : depths)
        if (distinct.empty() || distinct.back() != d) distinct.push_back(d);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<size_t> start(distinct.size() + 1, 0);
    std::vector<size_t> rank(count);
    for (size_t k = 0; k < count; ++k)
    {
        rank[k] = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), depths[k]) -
                                      distinct.begin());
        ++start[rank[k] + 1];
    }
    for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    slotOf->resize(count);
    // After the running sums, start holds the first free slot of each depth. Depths 10, 0, 10 have
    // ranks 1, 0, 1 and start becomes 0, 1, 3, so the instances get slots 1, 0 and 2: the one at
    // depth 0 first, then the two at 10 in definition order.
    for (size_t k = 0; k < count; ++k) (*slotOf)[k] = slots[start[rank[k]]++];
}

void EnterActive(CRoom* room, CInstance* i)
{
    // The depth must be final by now, since it decides the place in the list. The instance must
    // not be in a list already, as linking overwrites its next and previous.
    room->active.InsertByDepth(i);
    i->in_room = true;
    Instance_Add(i);
}
} // namespace

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    CInstance* i = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    i->CreatePhysicsFixture(this);
    EnterActive(this, i);
    return i;
}

// The room takes ownership here: its removal functions delete the instance, so it has to come from
// new.
void CRoom::AddInstance(CInstance* instance)
{
    EnterActive(this, instance);
}

void CRoom::RemoveInstance(CInstance* instance)
{
    LeaveIdTable(instance);
    // An instance in neither list is still taken out of the id table and deleted. The caller's
    // pointer is dead after this call.
    if (deactivated_list.Contains(instance))
        deactivated_list.Unlink(instance);
    else if (active.Contains(instance))
        active.Unlink(instance);
    instance->in_room = false;
    delete instance;
}

void CRoom::RemoveDestroyedInstances()
{
    CInstance* i = active.first;
    while (i)
    {
        // The next instance is read first, because unlinking clears the links and the delete frees
        // them. Only the active list is searched, so a destroyed instance that is deactivated
        // waits until it is active again.
        CInstance* next = i->next;
        if (i->destroyed)
        {
            active.Unlink(i);
            i->in_room = false;
            LeaveIdTable(i);
            delete i;
        }
        i = next;
    }
}

void CRoom::ClearInstances()
{
    DeleteAll(active);
}

void CRoom::ClearDeactivated()
{
    DeleteAll(deactivated_list);
}

void CRoom::UpdateActivation()
{
    // Returning instances are moved first. The second pass meets them again in the active list,
    // but their flag is clear, so they stay.
    for (CInstance* i = deactivated_list.first; i;)
    {
        CInstance* next = i->next;
        if (!i->deactivated)
        {
            deactivated_list.Unlink(i);
            active.InsertByDepth(i);
            // The flag keeps an instance from being entered twice in its object's lists.
            if (i->object && !i->in_object_lists)
            {
                i->object->AddInstance(i);
                i->in_object_lists = true;
            }
        }
        i = next;
    }
    for (CInstance* i = active.first; i;)
    {
        CInstance* next = i->next;
        if (i->deactivated)
        {
            active.Unlink(i);
            deactivated_list.Append(i);
            i->LeaveObjectLists();
        }
        i = next;
    }
}

void CRoom::ChangeDepth(CInstance* instance, float depth)
{
    bool listed = !instance->deactivated && active.Contains(instance);
    // Leaving and entering again keeps the list in order, and puts the instance behind the others
    // of its new depth, even when the depth is unchanged. A deactivated one just takes the value,
    // which counts when it returns to the active list.
    if (listed) active.Unlink(instance);
    instance->depth = depth;
    if (listed) active.InsertByDepth(instance);
}

void Room_CreateDefinedInstances(CRoom* room)
{
    const RoomDefinition& def = *room->definition;
    const size_t count = def.instances.length > 0 ? static_cast<size_t>(def.instances.length) : 0;
    std::vector<void*> slots;
    PlaceByDepth(def, &slots);
    // Instances enter in definition order, which is the order PlaceByDepth assumed within each
    // depth.
    for (size_t k = 0; k < count; ++k)
    {
        const RoomInstanceDef& d = def.instances[static_cast<int32_t>(k)];
        CInstance* i = new (CInstanceSlot{slots[k]})
            CInstance(static_cast<float>(d.x), static_cast<float>(d.y), d.id, d.object_index, true);
        // The code still belongs to the definition, which must outlive the instance.
        i->creation_code = d.code;
        i->SetImageXScale(d.xscale);
        i->SetImageYScale(d.yscale);
        i->image_blend = static_cast<int32_t>(d.colour & 0xFFFFFF);
        // The top byte is scaled to 0 to 1: 0x80FFFFFF gives 128 / 255, about 0.5.
        i->image_alpha = static_cast<float>((d.colour >> 24) / 255.0);
        i->SetImageAngle(d.angle);
        i->CreatePhysicsFixture(room);
        EnterActive(room, i);
    }
}

void Room_CopyInstances(CRoom* room, const CRoom* source)
{
    for (CInstance* s = source->active.first; s; s = s->next)
    {
        CInstance* i = new CInstance(s->x, s->y, s->id, s->object_index, false);
        // The state is copied before entering, because entering reads the depth. Walking the
        // source from its front keeps the order among equal depths.
        i->Assign(s, true);
        EnterActive(room, i);
    }
    for (CInstance* s = source->deactivated_list.first; s; s = s->next)
    {
        CInstance* i = new CInstance(s->x, s->y, s->id, s->object_index, false);
        i->Assign(s, false);
        // These go straight to the deactivated list, in the source's order, but are entered in the
        // id table like active ones.
        room->deactivated_list.Append(i);
        i->in_room = true;
        Instance_Add(i);
    }
}
