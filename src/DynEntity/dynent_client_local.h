#pragma once
// What the client dynent files share among themselves: the constraint, burning and eviction
// steps that the lifecycle calls.
struct DynEntityClient;
struct DynEntityDef;
struct DynEntityPose;

void DynEntCl_FreeFarthestExtra();

// Constraints of the definition's four slots.
void DynEntCl_CreateConstraints(const DynEntityDef *def);
void DynEntCl_UpdateConstraints(const DynEntityDef *def, int localClientNum, DynEntityClient *client);
void DynEntCl_UpdateLightConstraints(const DynEntityPose *pose, const DynEntityDef *def);
void DynEntCl_ReleaseLights(const DynEntityDef *def);

void DynEntCl_ClearBurnList();
