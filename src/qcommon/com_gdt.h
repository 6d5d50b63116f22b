#pragma once
// Asset-editor live updates: each edit is a short text command naming an asset type, an asset
// and the changed value; a table hands it to the owner of that asset type, which changes the
// loaded asset in place.

enum : int {
    GDT_PENDING_MAX = 4,
    GDT_COMMAND_SIZE = 128,
    GDT_WORD_SIZE = 128,
};

// Hands an edit to the next main-thread frame (the asset editor's connection does this); false
// when the pending list is full.
bool GDT_QueueCommand(const char *text);
// Runs and empties the pending list (each main-thread frame); always true.
bool GDT_RunPendingCommands();
// Runs one command text: the parser and dispatch a pending command goes through.
void GDT_RunCommand(const char *text);

// "model\key\value": a level-of-detail distance of a loaded model.
bool GDT_UpdateModelLod(const char *arguments);
// "material\LM4_Float_<name>_<component>\value": one component of a material constant.
bool GDT_UpdateMaterialConstant(const char *arguments);
// The constant name a material named materialName uses for the wanted material and constant
// (its first ':' part the plain name, a later part the name with the part's index); false when
// no part of the material's name is the wanted material.
bool GDT_SelectMaterialConstantName(const char *materialName, const char *wantedMaterial, const char *constantName,
                                    char *selected, int selectedSize);

// Forgets the pending commands (tests).
void GDT_ClearPendingCommands();
