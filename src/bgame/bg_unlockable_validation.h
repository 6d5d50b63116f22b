#pragma once
// Class validation: works out, slot by slot, the value the class-building rules accept for a
// stored class (ownership, attachment allowances, bonus cards, options, grenades, perks), then
// compares it with the stored class and the game type's allocation limit.
#include <cstdint>

#include "bgame/bg_unlockable_items_mp.h"
#include "ddl/livestats_storage.h"

struct ClassValidatorEntry {
    uint32_t value;
    uint8_t ok;
    uint8_t checked;
};

struct ClassValidator {
    ClassValidatorEntry entries[LOADOUTSLOT_COUNT];
    cacRoot root;
    int controller;
    int classIndex;
    uint8_t loadoutVersionOK;
    uint32_t primaryAttachmentAllowance;
    uint32_t secondaryAttachmentAllowance;
};

void BG_UnlockablesInitClassValidator(ClassValidator *validator, int controller, uint8_t *buffer,
                                      const ddlState_t *rootState, int classIndex);
bool BG_UnlockablesValidateClass(ClassValidator *validator, int controller);
bool validateCACStatus(ClassValidator *validator);
void BG_UnlockablesPrintClassValidation(const ClassValidator *validator);
