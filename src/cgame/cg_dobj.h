#pragma once
// Client entities' model instances: (re)built from the main model, a second model and the
// attachments the entity's type adds (at most 32 models), kept while the entity's type and main
// model stay the same, and given the hidden parts of the entity state each frame.
struct centity_t;
struct DObj;
struct XModel;

enum : int {
    CG_DOBJ_MAX_MODELS = 32,
    // Attachment tag names start at this config string.
    CG_CS_TAGS = 2625,
};

// The entity's instance, built when it has none or its (type, main model) changed; a null model
// frees the instance and returns null.
DObj *CG_UpdateEntityDObj(int localClientNum, int entnum, int eType, XModel *model, XModel *secondModel);
// Frees the entity's instance and forgets what it was built from.
void CG_FreeEntityDObj(int localClientNum, int entnum);
// Frees the turrets' animation lists (client-game shutdown).
void CG_FreeTurretAnims();
// Forgets what every instance was built from, with the entity records.
void CG_ClearEntityDObjKeys();
// The entity state's hidden parts on the instance.
void CG_UpdateEntityPartBits(centity_t *cent, int entnum, int localClientNum);
