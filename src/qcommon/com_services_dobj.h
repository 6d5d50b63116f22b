#pragma once
// The server's map of model instances by entity number, before the engine's handle maps are
// built: one instance slot per entity number, created and freed by the game.

struct DObj;
struct DObjModel;
struct XAnimTree_s;

// The server model instance of an entity, or null.
DObj *Com_GetServerDObj(int entnum);
// Builds the entity's instance from the model list (it must have none).
DObj *Com_ServerDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int entnum);
// Frees the entity's instance when it has one.
void Com_SafeServerDObjFree(int entnum);
