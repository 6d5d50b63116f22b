/*
 * Carries out the script methods that change how an entity is used: its hint icon and text, its
 * trigger options and whether it can be used at all. Each method resolves its entity from the
 * entref first and, where the kind of entity matters, checks class or entity type before it writes
 * a field or flag. Hint text is joined from the script arguments, registered, and kept in the
 * entity as an index. ScrCmd_UseBy differs: it stores nothing itself, but notifies the entity and
 * then calls its use handler.
 */
#include "game/g_scr_use.h"

#include <cstring>

#include "bgame/bg_perks.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_main.h"
#include "game/g_spawn.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    HINT_STRING_TEXT_SIZE = 1024,
    ZOMBIE_USE_RADIUS_HANDLER = 22,
    PERK_INDEX_BYTE_LIMIT = 64,
};

// The cursor hint types scripts name, numbered from 1.
const char *const s_hintTypes[] = {"HINT_NOICON", "HINT_SEAT", "HINT_ACTIVATE", "HINT_HEALTH", "HINT_SPECTATOR",
                                   "HINT_TEAMPOT"};

// Shared by the cursor hint and hint string methods, so a class added here gains both HINT_INHERIT
// and setHintString.
bool IsUseTriggerClass(const game_entity_t *ent)
{
    return G_IsClass(ent, "trigger_use") || G_IsClass(ent, "trigger_use_touch") || G_IsClass(ent, "trigger_radius") ||
           G_IsClass(ent, "trigger_box") || G_IsClass(ent, "trigger_radius_use");
}

// A plain empty string argument, the "no hint" of the hint-string methods.
bool IsEmptyPlainString(unsigned int index)
{
    // The type is tested first, so an argument of another type is neither read as a string here
    // nor taken for the empty hint.
    return Scr_GetType(kInst, index) == VAR_STRING && !*Scr_GetString(kInst, index);
}

// Both ends are inclusive: (0, 2) joins arguments 0, 1 and 2 into one message, and (1, 1) uses
// argument 1 alone.
int HintStringIndexOfArgs(int first, int last)
{
    char text[HINT_STRING_TEXT_SIZE];
    Scr_ConstructMessageString(first, last, "Hint String", text, sizeof(text));
    return G_HintStringIndexOrError(text);
}

// The list is printed before the error is raised, because the error text sends the reader to the
// list above it.
void UnknownHintType(const game_entity_t *ent, const char *name)
{
    Com_Printf(CON_CHANNEL_SCRIPT, "List of valid hint type strings\n");
    if (IsUseTriggerClass(ent))
        Com_Printf(CON_CHANNEL_SCRIPT,
                   "HINT_INHERIT (for trigger_use or trigger_use_touch, trigger_radius or trigger_box entities only)\n");
    for (const char *type : s_hintTypes)
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", type);
    Scr_Errorf(kInst, "%s is not a valid hint type. See above for list of valid hint types\n", name);
}

void RequireDamageTrigger(const game_entity_t *ent)
{
    if (!G_IsClass(ent, "trigger_damage"))
        Scr_Error(kInst, "Currently on supported on damage triggers", false);
}

} // namespace

int G_HintStringIndexOrError(const char *text)
{
    const int index = G_FindHintStringIndex(text);
    // A negative index is the registry's sign that the text is not there and could not be added.
    if (index < 0)
        Scr_Errorf(kInst, "Too many different hintstring values. Max allowed is %i different strings", MAX_HINTSTRINGS);
    return index;
}

void ScrCmd_SetCursorHint(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // A missile's state words carry its flight: it takes no hint.
    if (ent->s.eType == ET_MISSILE)
        Scr_Error(kInst, "setCursorHint cannot be used on a missile", false);
    const char *name = Scr_GetString(kInst, 0);
    // HINT_INHERIT is not in s_hintTypes, so it has to be matched before the table; on an entity
    // of another class it ends as an unknown hint type.
    if (IsUseTriggerClass(ent) && !I_stricmp(name, "HINT_INHERIT")) {
        ent->s.un3 = HINT_INHERIT;
        return;
    }
    // A second argument that is not a string is an entity whose weapon the hint takes over.
    if (Scr_GetNumParam(kInst) > 1 && Scr_GetType(kInst, 1) != VAR_STRING)
        ent->s.weapon = GScr_GetEntity(1)->s.weapon;
    for (int i = 0; i < static_cast<int>(sizeof(s_hintTypes) / sizeof(s_hintTypes[0])); ++i) {
        if (!I_stricmp(name, s_hintTypes[i])) {
            // The stored value is the table position plus one: HINT_NOICON gives 1 and
            // HINT_HEALTH, at position 3, gives 4. Reordering the table changes the numbers
            // written to entities.
            ent->s.un3 = i + 1;
            return;
        }
    }
    UnknownHintType(ent, name);
}

void ScrCmd_SetHintString(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!IsUseTriggerClass(ent) && ent->s.eType != ET_SCRIPTMOVER)
        Scr_Error(kInst,
                  "The setHintString command only works on trigger_use, trigger_radius, trigger_box, "
                  "trigger_radius_use, trigger_use_touch, or script mover entities.\n",
                  false);
    // The empty string clears the hint without using up a registry entry.
    if (IsEmptyPlainString(0)) {
        ent->s.un1 = HINTSTRING_NONE;
        return;
    }
    // The cast keeps the low eight bits, so MAX_HINTSTRINGS has to stay within what one byte can
    // tell apart.
    ent->s.un1 = static_cast<uint8_t>(HintStringIndexOfArgs(0, static_cast<int>(Scr_GetNumParam(kInst)) - 1));
}

void ScrCmd_SetHintStringForPerk(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_SCRIPTMOVER)
        Scr_Error(kInst, "The SetHintStringForPerk command only works on script mover entities.\n", false);
    const int perk = BG_GetPerkIndexForName(Scr_GetString(kInst, 0));
    // An empty hint returns before any write, so the mover keeps its earlier perk and hint, where
    // setHintString would clear it.
    if (IsEmptyPlainString(1))
        return;
    const int index = HintStringIndexOfArgs(1, 1);
    // Two mover state fields carry the pair, fov the perk and treeId the hint index. Perk 10 is
    // stored as 10, while 64 and above are stored as 0.
    ent->s.un2.moverState.fov = static_cast<uint8_t>(perk >= PERK_INDEX_BYTE_LIMIT ? 0 : perk);
    ent->s.un2.moverState.treeId = static_cast<uint8_t>(index);
}

void ScrCmd_SetHintLowPriority(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (Scr_GetInt(kInst, 0))
        ent->flags |= FL_LOW_PRIORITY_HINT;
    else
        ent->flags &= ~FL_LOW_PRIORITY_HINT;
}

void ScrCmd_UseTriggerRequireLookAt(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The handler test admits entities that get their use behaviour from that handler and not from
    // their class name.
    if (!G_IsClass(ent, "trigger_use") && !G_IsClass(ent, "trigger_radius_use") && !G_IsClass(ent, "trigger_box") &&
        ent->handler != ZOMBIE_USE_RADIUS_HANDLER)
        Scr_Error(kInst, "The UseTriggerRequireLookAt command only works on trigger_use entities.\n", false);
    // The call works one way: it takes no argument that would turn the option off again.
    ent->trigger.requireLookAt = 1;
}

void ScrCmd_TriggerIgnoreTeam(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!G_IsClass(ent, "trigger_radius") && !G_IsClass(ent, "trigger_box") && !G_IsClass(ent, "trigger_radius_use"))
        Scr_Errorf(kInst, "triggerignoreteam: trigger entity must be of type %s, %s or %s", "trigger_radius",
                   "trigger_box", "trigger_radius_use");
    ent->trigger.ignoreTeam = 1;
}

void ScrCmd_EnableGrenadeTouchDamage(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    RequireDamageTrigger(ent);
    ent->flags |= FL_GRENADE_TOUCH_DAMAGE;
}

void ScrCmd_DisableGrenadeTouchDamage(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    RequireDamageTrigger(ent);
    ent->flags &= ~FL_GRENADE_TOUCH_DAMAGE;
}

void ScrCmd_MakeUnusable(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // A vehicle's usability goes through VEH_SetUsable, as in the vehicle methods; another entity
    // just loses the use bit and keeps its other contents.
    if (ent->s.eType == ET_VEHICLE)
        VEH_SetUsable(ent, false);
    else
        ent->r.contents &= ~CONTENTS_USE;
}

void ScrCmd_UseBy(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    game_entity_t *user = GScr_GetEntity(0);
    // The user is pushed before the notify, which takes that one value along to the waiting
    // scripts.
    GScr_AddEntity(user);
    GScr_Notify(ent, scr_const.trigger, 1);
    // A handler entry may have no use function; the trigger notify has then been the whole effect.
    if (entityHandlers[ent->handler].use)
        entityHandlers[ent->handler].use(ent, user, user);
}
