/*
 * Lets scripts change an entity's attachments, hidden bones and light settings, mostly by editing
 * fields of the entity and its state. The script entry points resolve the entity, validate
 * arguments through the helpers at the top, then write. Attachments fill slots from 0 without
 * gaps, and the slot queries depend on that. Hiding a bone updates both the entity state and the
 * server's model object. Light values are raw words in the entity state, and the radius and cone
 * setters are bounded by the light compiled into the map.
 */
#include "game/g_scr_attach.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_misc.h"
#include "game/g_riotshield.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"

namespace {

const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;

enum : int {
    LIGHT_EXPONENT_MAX = 100,
};

// Serves both as the tolerance in the light range checks and as the smallest gap kept between the
// inner and outer cone cosines.
constexpr float kEpsilon = 0.001f;

// Attachments

struct AttachArgs {
    const char *model;
    // An interned string id rather than text, so tags are compared as numbers.
    unsigned int tag;
    bool ignoreCollision;
};

AttachArgs ReadAttachArgs()
{
    // With only a model given, the tag stays at scr_const.emptystring and collision is not
    // ignored.
    AttachArgs args{Scr_GetString(inst, 0), scr_const.emptystring, false};
    if (Scr_GetNumParam(inst) > 1)
        args.tag = Scr_GetConstLowercaseString(inst, 1);
    args.ignoreCollision = Scr_GetOptionalInt(inst, 2, 0) != 0;
    return args;
}

// Returns the slot holding this model on this tag, or -1. Both must match, so the same model on
// another tag does not count.
int FindAttachment(const game_entity_t *ent, const char *model, unsigned int tag)
{
    // Looks the name up in the string table; 0 means no such string exists there, so no slot can
    // hold it.
    const unsigned int name = SL_FindLowercaseString(model);
    if (!name)
        return -1;
    // The first empty slot ends the search, which is right only while the used slots stay packed
    // at the front.
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[i]; ++i) {
        if (ent->attachTagNames[i] == tag && G_ModelName(ent->attachModelNames[i]) == name)
            return i;
    }
    return -1;
}

void AttachModel(game_entity_t *ent, const AttachArgs &args)
{
    const char *tagText = SL_ConvertToString(args.tag);
    if (FindAttachment(ent, args.model, args.tag) >= 0) {
        G_EntDetach(ent, args.model, args.tag);
        Scr_Errorf(inst, "model '%s' already attached to tag '%s'", args.model, tagText);
    }
    if (!G_EntAttach(ent, args.model, args.tag, args.ignoreCollision))
        Scr_Errorf(inst, "failed to attach model '%s' to tag '%s'", args.model, tagText);
}

// A failed detach first prints the entity's current attachments. Outside zombies it then raises a
// script error; in zombies the printout is the only sign and the script carries on.
void DetachModel(game_entity_t *ent, const char *model, unsigned int tag)
{
    if (G_EntDetach(ent, model, tag))
        return;
    Com_Printf(CON_CHANNEL_SCRIPT, "Current attachments:\n");
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[i]; ++i)
        Com_Printf(CON_CHANNEL_SCRIPT, "model: '%s', tag: '%s'\n",
                   SL_ConvertToString(G_ModelName(ent->attachModelNames[i])),
                   SL_ConvertToString(ent->attachTagNames[i]));
    if (!Com_SessionMode_IsZombiesGame())
        Scr_Errorf(inst, "failed to detach model '%s' from tag '%s'", model, SL_ConvertToString(tag));
}

// Uses the same default as ReadAttachArgs, so a model attached without a tag can be detached
// without one.
unsigned int ReadDetachTag()
{
    return Scr_GetNumParam(inst) > 1 ? Scr_GetConstLowercaseString(inst, 1) : scr_const.emptystring;
}

int ReadAttachSlot(const game_entity_t *ent)
{
    const int slot = Scr_GetInt(inst, 0);
    // The range tests come first so that the slot array is never indexed with a bad number; a slot
    // in range but empty is refused too.
    if (slot < 0 || slot >= ATTACHMENT_SLOT_COUNT || !ent->attachModelNames[slot])
        Scr_ParamError(inst, 0, "bad index");
    return slot;
}

// Hidden parts

DObj *EntityDObj(const game_entity_t *ent)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        Scr_Error(inst, "entity has no model", false);
    return obj;
}

// With one argument the tag is looked up in the whole model object; a second argument limits the
// search to the named model, which matters when several attached models share a tag name.
int ReadPartBone(const DObj *obj)
{
    const unsigned int tag = Scr_GetConstLowercaseString(inst, 0);
    uint8_t bone = 0;
    if (Scr_GetNumParam(inst) < 2) {
        if (!DObjGetBoneIndex(obj, tag, &bone))
            Scr_Errorf(inst, "cannot find part '%s' in entity model", SL_ConvertToString(tag));
    } else {
        const char *model = Scr_GetString(inst, 1);
        if (!DObjGetBoneIndexInNamedModel(obj, model, tag, &bone))
            Scr_Errorf(inst, "cannot find part '%s' in entity model '%s'", SL_ConvertToString(tag), model);
    }
    return bone;
}

// Bit b of the hidden parts: word b / 32, most significant bit first.
uint32_t PartBit(int bone)
{
    // Bone 0 gives 0x80000000. Bone 33 falls in word 1 with 33 & 31 = 1, giving 0x40000000.
    return 0x80000000u >> (bone & 31);
}

void SetPartHidden(scr_entref_t entref, bool hidden)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    DObj *obj = EntityDObj(ent);
    const int bone = ReadPartBone(obj);
    uint32_t bits[HIDE_PART_WORDS];
    // Starting from the entity's current bits keeps the other bones as they were when a single bit
    // is set or cleared.
    G_GetEntityHidePartBits(ent, bits);
    if (hidden)
        bits[bone >> 5] |= PartBit(bone);
    else
        bits[bone >> 5] &= ~PartBit(bone);
    // The result goes to the entity state and to the model object, so the two agree on which bones
    // are hidden.
    G_SetEntityHidePartBits(ent, bits);
    DObjSetHidePartBits(obj, bits);
}

// Riot shield models

game_entity_t *GetShieldPlayer(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The shield methods go on to use ent->client, so entities without one have to be stopped
    // here.
    if (!ent->client)
        Scr_Error(inst, "This function only supports player entities.", false);
    return ent;
}

// Keeps the stored tag and the player state flag in step; the tag id is narrowed to 16 bits to fit
// its field.
void SetShieldTag(game_entity_t *ent, unsigned int tag, bool attached)
{
    ent->client->riotShieldTagName = static_cast<uint16_t>(tag);
    if (attached)
        ent->client->ps.otherFlags |= OTHER_FLAG_RIOTSHIELD;
    else
        ent->client->ps.otherFlags &= ~OTHER_FLAG_RIOTSHIELD;
}

// Lights

game_entity_t *GetLight(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The light helpers treat words of the entity state's lerp union as light data, so the entity
    // type must be checked before they touch it.
    if (ent->s.eType != ET_PRIMARY_LIGHT)
        Scr_Errorf(inst, "Function can only be called on a 'light' entity; actual classname is '%s'\n",
                   ent->classname ? SL_ConvertToString(ent->classname) : "");
    return ent;
}

// Returns a reference, so the same accessor serves the getters and the setters.
int32_t &LightWord(game_entity_t *ent, int word)
{
    return ent->s.lerp.u.anonymous.data[word];
}

float LightFloat(game_entity_t *ent, int word)
{
    // Reinterprets the bits without converting the number: a word of 0x3F800000 reads as 1.0.
    return std::bit_cast<float>(LightWord(ent, word));
}

void SetLightFloat(game_entity_t *ent, int word, float value)
{
    LightWord(ent, word) = std::bit_cast<int32_t>(value);
}

// Byte 0 is the lowest 8 bits. Bytes 0 to 2 hold the colour channels and byte 3 the exponent, all
// in one word.
uint8_t LightByte(game_entity_t *ent, int byte)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(LightWord(ent, PRIMARY_LIGHT_COLOR_WORD)) >> (8 * byte));
}

void SetLightByte(game_entity_t *ent, int byte, uint8_t value)
{
    uint32_t word = static_cast<uint32_t>(LightWord(ent, PRIMARY_LIGHT_COLOR_WORD));
    // Clears the one byte, then puts the new value in its place. Writing 0x80 to byte 1 of
    // 0x01FFFFFF gives 0x01FF80FF, with the other three bytes unchanged.
    word = (word & ~(0xFFu << (8 * byte))) | static_cast<uint32_t>(value) << (8 * byte);
    LightWord(ent, PRIMARY_LIGHT_COLOR_WORD) = static_cast<int32_t>(word);
}

// The light as stored in the map, found by the entity's index; the setters use it as a limit and
// do not change it.
const ComPrimaryLight &CompiledLight(const game_entity_t *ent)
{
    return comWorld.primaryLights[ent->s.index];
}

// Takes the full cone angle and returns the cosine of half of it: 90 degrees gives about 0.707 and
// 120 gives 0.5. A wider cone therefore has a smaller cosine, which turns the comparisons in the
// cone setter around.
float ConeCosine(float degrees)
{
    return std::cos(degrees * static_cast<float>(M_PI) / 180.0f * 0.5f);
}

// The inner cosine stays above the outer one, at most 1.
float InnerAboveOuter(float inner, float outer)
{
    // With outer at 0.707, an inner of 0.707 becomes 0.708, while 0.9 is kept. When outer is
    // within the gap of 1, the cap wins and the two may be closer than the gap.
    return inner <= outer + kEpsilon ? std::min(outer + kEpsilon, 1.0f) : std::min(inner, 1.0f);
}

} // namespace

void G_GetEntityHidePartBits(const game_entity_t *ent, uint32_t *partBits)
{
    // The size comes from the entity's own array, so the caller's buffer must hold HIDE_PART_WORDS
    // words.
    std::memcpy(partBits, ent->s.partBits, sizeof(ent->s.partBits));
}

void G_SetEntityHidePartBits(game_entity_t *ent, const uint32_t *partBits)
{
    std::memcpy(ent->s.partBits, partBits, sizeof(ent->s.partBits));
}

void ScrCmd_Attach(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    AttachModel(ent, ReadAttachArgs());
}

void ScrCmd_Detach(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *model = Scr_GetString(inst, 0);
    DetachModel(ent, model, ReadDetachTag());
}

void ScrCmd_DetachAll(scr_entref_t entref)
{
    G_EntDetachAll(GScr_GetEntityForMethod(entref));
}

void ScrCmd_GetAttachSize(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    int count = 0;
    // Counts up to the first empty slot, so every index below the result is one that
    // ReadAttachSlot accepts.
    while (count < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[count])
        ++count;
    Scr_AddInt(inst, count);
}

void ScrCmd_GetAttachModelName(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    Scr_AddConstString(inst, G_ModelName(ent->attachModelNames[ReadAttachSlot(ent)]));
}

void ScrCmd_GetAttachTagName(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    Scr_AddConstString(inst, ent->attachTagNames[ReadAttachSlot(ent)]);
}

void ScrCmd_GetAttachIgnoreCollision(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // One bit per slot: for slot 2 the mask is shifted right by 2 and its lowest bit is the
    // answer.
    Scr_AddBool(inst, (ent->attachIgnoreCollision >> ReadAttachSlot(ent)) & 1);
}

void ScrCmd_HidePart(scr_entref_t entref)
{
    SetPartHidden(entref, true);
}

void ScrCmd_ShowPart(scr_entref_t entref)
{
    SetPartHidden(entref, false);
}

void ScrCmd_ShowAllParts(scr_entref_t entref)
{
    DObj *obj = EntityDObj(GScr_GetEntityForMethod(entref));
    const uint32_t none[HIDE_PART_WORDS] = {};
    DObjSetHidePartBits(obj, none);
}

void ScrCmd_AttachShieldModel(scr_entref_t entref)
{
    game_entity_t *ent = GetShieldPlayer(entref);
    const AttachArgs args = ReadAttachArgs();
    AttachModel(ent, args);
    // The attach comes first; the tag is then recorded on the player and the shield flag is set.
    SetShieldTag(ent, args.tag, true);
}

void ScrCmd_DetachShieldModel(scr_entref_t entref)
{
    game_entity_t *ent = GetShieldPlayer(entref);
    const char *model = Scr_GetString(inst, 0);
    // Both arguments are read before any player state changes.
    const unsigned int tag = ReadDetachTag();
    // The tag and flag are cleared ahead of the detach, so they are reset even if no matching
    // model is found.
    SetShieldTag(ent, 0, false);
    DetachModel(ent, model, tag);
}

// Stores the tag that the refresh returns; unlike attach and detach, it does not set or clear the
// shield flag itself.
void ScrCmd_RefreshShieldAttachment(scr_entref_t entref)
{
    game_entity_t *ent = GetShieldPlayer(entref);
    ent->client->riotShieldTagName = static_cast<uint16_t>(G_RefreshRiotShieldAttachment(ent));
}

void ScrCmd_GetLightColor(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    // Each channel byte is scaled to the range 0 to 1, so 255 reads as 1.0 and 128 as about 0.502.
    const vec3_t color = {LightByte(ent, 0) / 255.0f, LightByte(ent, 1) / 255.0f, LightByte(ent, 2) / 255.0f};
    Scr_AddVector(inst, color);
}

void ScrCmd_SetLightColor(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    vec3_t color;
    Scr_GetVector(inst, 0, color);
    // Clamping before rounding keeps the value within a byte: 0.5 becomes 127.5 and is stored as
    // 128, 1.2 is held at 255 and a negative channel becomes 0. The exponent in byte 3 is not
    // touched.
    for (int i = 0; i < 3; ++i)
        SetLightByte(ent, i, static_cast<uint8_t>(std::lround(std::clamp(color[i] * 255.0f, 0.0f, 255.0f))));
}

void ScrCmd_GetLightIntensity(scr_entref_t entref)
{
    Scr_AddFloat(inst, LightFloat(GetLight(entref), PRIMARY_LIGHT_INTENSITY_WORD));
}

void ScrCmd_SetLightIntensity(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    const float intensity = Scr_GetFloat(inst, 0);
    if (intensity < -kEpsilon)
        Scr_ParamError(inst, 0, "intensity must be >= 0");
    // A slightly negative value such as -0.0005 passes the tolerance above and is stored as 0.
    // There is no upper limit.
    SetLightFloat(ent, PRIMARY_LIGHT_INTENSITY_WORD, intensity >= 0.0f ? intensity : 0.0f);
}

void ScrCmd_GetLightRadius(scr_entref_t entref)
{
    Scr_AddFloat(inst, LightFloat(GetLight(entref), PRIMARY_LIGHT_RADIUS_WORD));
}

void ScrCmd_SetLightRadius(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    const float radius = Scr_GetFloat(inst, 0);
    // A light can be shrunk below its compiled radius but not grown past it.
    const float compiled = CompiledLight(ent).radius;
    if (radius < -kEpsilon)
        Scr_ParamError(inst, 0, "radius must be >= 0");
    if (radius > compiled + kEpsilon)
        Scr_ParamErrorf(inst, 0, "radius must be less than the bsp radius (%g)", compiled);
    // Values let through by the tolerance are pulled back to the exact limits: with a compiled
    // radius of 500, a request for 500.0005 stores 500.
    SetLightFloat(ent, PRIMARY_LIGHT_RADIUS_WORD, radius <= 0.0f ? 0.0f : std::min(radius, compiled));
}

void ScrCmd_GetLightFovInner(scr_entref_t entref)
{
    // The stored cosine is that of half the cone, so the angle is doubled to give the full one.
    Scr_AddFloat(inst, 2.0f * std::acos(LightFloat(GetLight(entref), PRIMARY_LIGHT_COS_INNER_WORD)));
}

void ScrCmd_GetLightFovOuter(scr_entref_t entref)
{
    Scr_AddFloat(inst, 2.0f * std::acos(LightFloat(GetLight(entref), PRIMARY_LIGHT_COS_OUTER_WORD)));
}

// Narrows a light's cone within its compiled outer edge. The outer cosine is settled first because
// the inner one is placed relative to it.
void ScrCmd_SetLightFovRange(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    const ComPrimaryLight &compiled = CompiledLight(ent);
    const float outerFov = Scr_GetFloat(inst, 0);
    if (outerFov < 1.0f - kEpsilon || outerFov >= 136.0f + kEpsilon)
        Scr_ParamError(inst, 0, "outer fov must be in the range of 1 to 136");
    const float c = ConeCosine(outerFov);
    // A smaller cosine means a wider cone. For a light compiled at 90 degrees, about 0.707, asking
    // for 120 gives 0.5 and is refused, while 60 gives about 0.866 and is accepted.
    if (c < compiled.coneCosOuter - kEpsilon)
        Scr_Error(inst, "outer fov cannot be larger than the fov when the map was compiled", false);
    // A request wider than the compiled cone by no more than the tolerance is set to the compiled
    // cosine exactly.
    const float outer = c <= compiled.coneCosOuter ? compiled.coneCosOuter : std::min(c, 1.0f);
    float inner;
    if (Scr_GetNumParam(inst) > 1) {
        const float innerFov = Scr_GetFloat(inst, 1);
        // The inner angle may equal the outer one; InnerAboveOuter then moves its cosine just past
        // the outer cosine.
        if (innerFov < -kEpsilon || innerFov >= outerFov + kEpsilon)
            Scr_ParamError(inst, 1, "inner fov must be in the range of 0 to outer fov");
        inner = InnerAboveOuter(ConeCosine(innerFov), outer);
    } else {
        // The inner cone reaches out to the new outer edge; one compiled wider than the new
        // outer cone is kept just inside it, as the light data needs.
        inner = std::min(compiled.coneCosInner, outer + kEpsilon);
        // With a new outer of 0.866, a compiled inner of 0.95 has already been lowered to 0.867
        // and skips this step. A compiled inner of 0.8 would lie outside the outer cone, so it is
        // raised to 0.867 here.
        if (!(inner > outer))
            inner = std::min(outer + kEpsilon, 1.0f);
    }
    // The two cosines are written together at the end, after both arguments have been checked.
    SetLightFloat(ent, PRIMARY_LIGHT_COS_OUTER_WORD, outer);
    SetLightFloat(ent, PRIMARY_LIGHT_COS_INNER_WORD, inner);
}

void ScrCmd_GetLightExponent(scr_entref_t entref)
{
    Scr_AddInt(inst, LightByte(GetLight(entref), 3));
}

void ScrCmd_SetLightExponent(scr_entref_t entref)
{
    game_entity_t *ent = GetLight(entref);
    const int exponent = Scr_GetInt(inst, 0);
    if (exponent < 0 || exponent > LIGHT_EXPONENT_MAX)
        Scr_ParamError(inst, 0, "exponent must be in the range from 0 to 100");
    // The accepted range of 0 to 100 fits in one byte, and only byte 3 changes, so the colour in
    // the same word is kept.
    SetLightByte(ent, 3, static_cast<uint8_t>(exponent));
}
