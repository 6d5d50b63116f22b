#pragma once
// Ambient rooms and packages: client scripts define named ambients tied to "ambient_package"
// triggers with a priority per trigger. Each frame every entity touching such triggers gets the
// room and the package of highest priority; when the room of the entity whose ears the view uses
// changes, the scripts hear of it and the room's sound contexts are set on that entity.
#include <cstdint>

enum : int {
    CG_AMBIENT_DEFS = 32,
    CG_AMBIENT_SLOTS = 64,
    CG_AMBIENT_TRIGGERS = 16,
    CG_AMBIENT_CONTEXTS = 16,
    CG_AMBIENT_NAME_SIZE = 64,
    CG_AMBIENT_TOUCHES = 256,
};

struct cg_ambient_context_t {
    uint32_t contextId;
    uint32_t valueId;
};

struct cg_ambient_def_t {
    uint8_t isRoom;
    uint8_t isPackage;
    uint8_t isDefault;
    int16_t triggers[CG_AMBIENT_TRIGGERS];
    int8_t priorities[CG_AMBIENT_TRIGGERS];
    char name[CG_AMBIENT_NAME_SIZE];
    uint32_t id;
    cg_ambient_context_t contexts[CG_AMBIENT_CONTEXTS];
};

struct cg_ambient_slot_t {
    int32_t room;
    int32_t appliedRoom;
    int32_t package;
    int32_t roomTriggerIndex;
    int32_t packageTriggerIndex;
    int32_t trigger;
    uint32_t appliedRoomId;
    int32_t toucher;
    uint8_t changed;
    uint8_t inUse;
    uint32_t ringOffValue;
    uint8_t isListener;
};

struct cg_ambient_touch_t {
    int16_t trigger;
    int16_t toucher;
};

// The ambient state of one local client, kept in its client-game globals.
struct cg_ambient_t {
    cg_ambient_def_t defs[CG_AMBIENT_DEFS];
    int32_t defCount;
    int32_t defaultDef; // index + 1, 0 for none
    cg_ambient_slot_t slots[CG_AMBIENT_SLOTS];
    uint32_t forcedRoomId;
    uint32_t forcedPackageId;
    cg_ambient_touch_t touches[CG_AMBIENT_TOUCHES];
    int32_t touchCount;
};

// The record the client script function "setambientpackage" fills: the three flags, the
// triggers at byte 4, the priorities at 36, the name's hash at 116 and the name at 120.
enum : int {
    CG_AMBIENT_RECORD_SIZE = 252,
};
void CG_SetAmbientPackage(int localClientNum, const uint8_t *record, int size);
void CG_SetAmbientRoomContextEngine(uint32_t id, const char *contextName, const char *valueName, bool applyToDefault);
void CG_ForceAmbientRoom(bool enable, bool ignored, uint32_t id);
void CG_ForceAmbientPackage(bool enable, bool ignored, uint32_t id);
void CG_ResetAmbient();
// A client trigger touched by an entity this frame.
void CG_NoteAmbientTouch(int localClientNum, int trigger, int toucher);
void CG_SoundUpdateAmbient();
int CG_GetAmbientSlotCount();
const char *CG_GetAmbientRoomName(int entityNumber);
