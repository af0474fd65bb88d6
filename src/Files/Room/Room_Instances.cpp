#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"

// The live instances of a room wait for the instance record.
CInstance* CRoom::CreateInstance(float, float, int32_t)
{
    return nullptr;
}
void CRoom::AddInstance(CInstance*) {}
void CRoom::RemoveInstance(CInstance*) {}
void CRoom::RemoveDestroyedInstances() {}
void CRoom::ClearInstances()
{
    active.Forget();
}
void CRoom::ClearDeactivated()
{
    deactivated_list.Forget();
}
void CRoom::UpdateActivation() {}
void CRoom::ChangeDepth(CInstance*, float) {}
void Room_CreateDefinedInstances(CRoom*) {}
void Room_CopyInstances(CRoom*, const CRoom*) {}
