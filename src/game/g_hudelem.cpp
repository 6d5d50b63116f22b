/*
 * Keeps the server's table of HUD elements, which scripts create, configure through fields and
 * methods, and destroy. An element's type doubles as the in-use mark, and its index in g_hudelems
 * is the number scripts refer to it by. To show them, the elements in use are gathered once,
 * filtered per player by team and client, and copied into the archival and current arrays of the
 * player state. Methods that change what an element displays mostly clear the kind-specific fields
 * before setting the new type. Timed changes store a start time, a duration and the "from" values,
 * and the plain fields remain the target.
 */
#include "game/g_hudelem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/g_spawn.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "server/sv_init.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// A slot is free while its type is HE_TYPE_FREE, which is how the zeroed table starts out. Slots
// are not moved, since script references hold the index.
game_hudelem_t g_hudelems[MAX_GAME_HUDELEMS];

// Valid just for a pointer into g_hudelems, as the index is the distance from the table's start.
int HudElem_Number(const game_hudelem_t *hud)
{
    return static_cast<int>(hud - g_hudelems);
}

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr float kMaxFontScale = 4.2f;
constexpr int CS_MAPNAME = 19;
constexpr int CS_GAMETYPE = 20;
constexpr int CS_LOCALIZED_LAST = 999;

// Registered on the first alloc or free rather than at start-up, so it stays null until then.
const dvar_t *g_scrDebugHudElems;
// Per client: the last pulse-effect sound number handed out.
uint8_t s_pulseSound[MAX_GENTITY_CLIENTS];

void HudElem_DebugPrint(const char *what, const game_hudelem_t *hud)
{
    if (!g_scrDebugHudElems)
        g_scrDebugHudElems =
            Dvar_RegisterBool("g_scrDebugHudElems", false, 0, "Show the script source for all hud alloc / free calls");
    if (!Dvar_GetBool(g_scrDebugHudElems))
        return;
    // The game's own calls (a disconnect, the shutdown) run outside any script.
    char where[320] = "(code)";
    if (gScrVmPub[kInst].function_count > 0) {
        const char *fileName;
        int line;
        Scr_GetCallPosition(kInst, &fileName, &line);
        I_snprintf(where, sizeof(where), "%s:%d", fileName, line);
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "%s: (%i) [%i] %s\n", what, hud->clientNum, level.time, where);
}

// The "from" values a client sees at the level time, for a running fade and scale change.
float LerpFraction(int startTime, int duration)
{
    // No duration counts as finished, so an element that has not been animated yields its target
    // value. A change started at 1000 for 500 ms gives (1200 - 1000) / 500 = 0.4 at time 1200.
    if (duration <= 0 || level.time >= startTime + duration)
        return 1.0f;
    if (level.time <= startTime)
        return 0.0f;
    return static_cast<float>(level.time - startTime) / static_cast<float>(duration);
}

uint8_t LerpByte(uint8_t from, uint8_t to, float frac)
{
    // The difference is taken as an int, so it may be negative: from 200 to 100 at 0.4 gives 160.
    // The fraction is cut off, not rounded.
    return static_cast<uint8_t>(static_cast<int>(from + (to - from) * frac));
}

// Wipes the fields whose meaning depends on the element type, so a timer's end time or an old text
// does not leak into the next kind. Colour, position, flags, target entity and letter-effect times
// are left alone.
void ClearKindFields(hudelem_t *elem)
{
    elem->width = elem->height = 0;
    elem->fromWidth = elem->fromHeight = 0;
    elem->scaleStartTime = 0;
    elem->scaleTime = 0;
    elem->time = 0;
    elem->duration = 0;
    elem->value = 0.0f;
    elem->text = 0;
    elem->materialIndex = 0;
    elem->offscreenMaterialIdx = 0;
}

bool IsVisibleTo(const game_hudelem_t *hud, const game_client_t *receiver, int clientNum)
{
    // The team is the receiver's own, whereas clientNum says whose elements are wanted, and a
    // caller may pass two different clients. Then a receiver on the spectator team also gets the
    // team elements of clientNum's team, if they carry the flag for it. An element bound to a
    // client must match clientNum as well as pass the team test.
    const int team = receiver->sess.cs.team;
    const bool teamOk = hud->team == TEAM_FREE || hud->team == team ||
                        (team == TEAM_SPECTATOR && (hud->elem.flags & HUDELEM_FLAG_SPECTATOR_SEES_TEAM) &&
                         hud->team == level.clients[clientNum].sess.cs.team);
    return teamOk && (hud->clientNum == ENTITYNUM_NONE || hud->clientNum == clientNum);
}

// Stops at the first free entry, relying on UpdateClientFrom to pack the used entries at the front
// and zero the rest. A gap in the array would leave the entries behind it uncleared.
void ClearArray(hudelem_t *elems)
{
    for (int i = 0; i < MAX_HUDELEMS && elems[i].type != HE_TYPE_FREE; ++i)
        std::memset(&elems[i], 0, sizeof(elems[i]));
}

} // namespace

void HudElem_Init()
{
    // Registers the table with the memory tracker once, however often this is called. The elements
    // themselves are not touched.
    static bool tracked;
    if (!tracked) {
        track_static_alloc(g_hudelems, sizeof(g_hudelems), "g_hudelems", TRACK_MISC);
        tracked = true;
    }
}

void HudElem_SetDefaults(game_hudelem_t *hud)
{
    hudelem_t &elem = hud->elem;
    // These three values are put back after the wipe, so they outlive both a script reset and the
    // reuse of the slot.
    const uint8_t offscreen = elem.offscreenMaterialIdx;
    const uint16_t redactStart = elem.fxRedactDecayStartTime;
    const uint16_t redactDuration = elem.fxRedactDecayDuration;
    std::memset(&elem, 0, sizeof(elem));
    // The text type also marks the slot as in use, which is what claims it in HudElem_Alloc.
    // Client number and team are not set here, so a reset element keeps its audience.
    elem.type = HE_TYPE_TEXT;
    elem.fontScale = 1.0f;
    elem.color.rgba = 0xFFFFFFFFu;
    // Needs the explicit none value, because the zero left by the wipe is a valid entity number.
    elem.targetEntNum = ENTITYNUM_NONE;
    elem.ui3dWindow = 255;
    elem.offscreenMaterialIdx = offscreen;
    elem.fxRedactDecayStartTime = redactStart;
    elem.fxRedactDecayDuration = redactDuration;
    hud->archived = 1;
}

// Takes the lowest free slot, so a new element may land in front of older ones, and table order is
// also the order in which elements are sent. Returns null when the table is full; the caller
// reports it.
game_hudelem_t *HudElem_Alloc(int clientNum, int team)
{
    for (game_hudelem_t &hud : g_hudelems) {
        if (hud.elem.type != HE_TYPE_FREE)
            continue;
        HudElem_SetDefaults(&hud);
        hud.clientNum = clientNum;
        hud.team = team;
        HudElem_DebugPrint("HudElem_Alloc", &hud);
        return &hud;
    }
    return nullptr;
}

void HudElem_Free(game_hudelem_t *hud)
{
    ASSERT(hud->elem.type > HE_TYPE_FREE && hud->elem.type < HE_TYPE_COUNT);
    HudElem_DebugPrint("HudElem_Free", hud);
    // The script's reference is released while the slot is still marked in use; only then does the
    // type give it back for allocation. The other fields keep their old content until
    // HudElem_SetDefaults runs on the slot.
    GScr_FreeHudElem(hud);
    hud->elem.type = HE_TYPE_FREE;
}

void HudElem_ClientDisconnect(game_entity_t *ent)
{
    // Frees just the elements bound to this client. Those for a team or for everyone carry
    // ENTITYNUM_NONE and remain.
    for (game_hudelem_t &hud : g_hudelems) {
        if (hud.elem.type != HE_TYPE_FREE && hud.clientNum == ent->s.number)
            HudElem_Free(&hud);
    }
}

void HudElem_DestroyAll()
{
    // Elements are freed one by one first so that their script references are released; wiping the
    // table alone would leave those pointing at empty slots. The pulse sound counters start over
    // too.
    for (game_hudelem_t &hud : g_hudelems) {
        if (hud.elem.type != HE_TYPE_FREE)
            HudElem_Free(&hud);
    }
    std::memset(g_hudelems, 0, sizeof(g_hudelems));
    std::memset(s_pulseSound, 0, sizeof(s_pulseSound));
}

namespace {

// The elements in use that a player may be shown, in table order: gathered once for all the
// players of a frame rather than walking the whole table for each.
struct ShownHudElems {
    uint16_t index[MAX_GAME_HUDELEMS];
    int count;
};

void GatherShownHudElems(ShownHudElems *shown)
{
    shown->count = 0;
    for (int i = 0; i < MAX_GAME_HUDELEMS; ++i) {
        const hudelem_t &elem = g_hudelems[i].elem;
        if (elem.type != HE_TYPE_FREE && !(elem.flags & HUDELEM_FLAG_DEBUG))
            shown->index[shown->count++] = static_cast<uint16_t>(i);
    }
}

// Bit 1 of which rebuilds the archival array and bit 2 the current one; an array whose bit is
// missing is left untouched. Elements are copied by value in table order, and once an array holds
// MAX_HUDELEMS the further ones for it are dropped without an error.
void UpdateClientFrom(const ShownHudElems &shown, game_client_t *client, int clientNum, int which)
{
    ASSERT(clientNum >= 0 && clientNum < level.maxclients);
    ASSERT(g_entities[clientNum].r.inuse);
    int archival = 0;
    int current = 0;
    for (int n = 0; n < shown.count; ++n) {
        const game_hudelem_t &hud = g_hudelems[shown.index[n]];
        if (!IsVisibleTo(&hud, client, clientNum))
            continue;
        if (hud.archived) {
            if ((which & 1) && archival < MAX_HUDELEMS)
                client->ps.hud.archival[archival++] = hud.elem;
        } else if ((which & 2) && current < MAX_HUDELEMS) {
            client->ps.hud.current[current++] = hud.elem;
        }
    }
    // Zeroing the tail removes last frame's elements and marks the end of the list. With 3
    // elements copied, entries 3 and up are cleared.
    if (which & 1)
        std::memset(&client->ps.hud.archival[archival], 0, sizeof(hudelem_t) * (MAX_HUDELEMS - archival));
    if (which & 2)
        std::memset(&client->ps.hud.current[current], 0, sizeof(hudelem_t) * (MAX_HUDELEMS - current));
}

} // namespace

void HudElem_UpdateClient(game_client_t *client, int clientNum, int which)
{
    ShownHudElems shown;
    GatherShownHudElems(&shown);
    UpdateClientFrom(shown, client, clientNum, which);
}

// Empties the chosen arrays without refilling them, using the same bits as HudElem_UpdateClient.
void HudElem_ClearClientArrays(game_client_t *client, int which)
{
    if (which & 1)
        ClearArray(client->ps.hud.archival);
    if (which & 2)
        ClearArray(client->ps.hud.current);
}

void G_UpdateHudElemsToClients()
{
    ShownHudElems shown;
    // The gathered list does not depend on the player, so one pass over the table serves the whole
    // loop; team and client filtering follows per player.
    GatherShownHudElems(&shown);
    for (int i = 0; i < level.maxclients; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].client)
            UpdateClientFrom(shown, g_entities[i].client, i, 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Script fields

namespace {

// Chooses how a field is read and written in Scr_SetHudElemField and Scr_GetHudElemField; a new
// kind needs a case in both.
enum HudFieldKind : uint8_t { HF_FLOAT, HF_FONTSCALE, HF_ENUM, HF_COLOR, HF_ALPHA, HF_LABEL, HF_FLAG, HF_STYLE, HF_ARCHIVED, HF_UI3D };

struct hud_field_t {
    const char *name;
    HudFieldKind kind;
    int ofs;                     // of a float or colour in hudelem_t
    uint32_t bits;               // flag bits, or the mask of an enum inside its byte
    int shift;                   // of an enum inside its byte
    const char *const *words;    // of an enum, null-terminated
};

// In this and the lists below, a word's position is the value stored in the element, so reordering
// changes what a word means. The closing nullptr ends the search loops.
const char *const kFonts[] = {"default", "bigfixed", "smallfixed", "objective", "big", "small", "extrabig", "extrasmall", nullptr};
const char *const kAlignX[] = {"left", "center", "right", nullptr};
const char *const kAlignY[] = {"top", "middle", "bottom", nullptr};
const char *const kHorzAlign[] = {"subleft", "left", "center", "right", "fullscreen", "noscale", "alignto640", "center_safearea", "user_left", "user_center", "user_right", nullptr};
const char *const kVertAlign[] = {"subtop", "top", "middle", "bottom", "fullscreen", "noscale", "alignto480", "center_safearea", "user_top", "user_center", "user_bottom", nullptr};

#define HOFS(member) static_cast<int>(offsetof(hudelem_t, member))

// A row's index is the field number registered with the script engine and handed back on access,
// so rows and HUDELEM_FIELD_COUNT must agree. Several rows share storage: alignx and aligny split
// one byte by mask, horzalign and vertalign another, and an alpha row has the offset of its colour
// row.
const hud_field_t hudFields[HUDELEM_FIELD_COUNT] = {
    {"x", HF_FLOAT, HOFS(x), 0, 0, nullptr},
    {"y", HF_FLOAT, HOFS(y), 0, 0, nullptr},
    {"z", HF_FLOAT, HOFS(z), 0, 0, nullptr},
    {"fontscale", HF_FONTSCALE, HOFS(fontScale), 0, 0, nullptr},
    {"font", HF_ENUM, HOFS(font), 0xFF, 0, kFonts},
    {"alignx", HF_ENUM, HOFS(alignOrg), 0x0C, 2, kAlignX},
    {"aligny", HF_ENUM, HOFS(alignOrg), 0x03, 0, kAlignY},
    {"horzalign", HF_ENUM, HOFS(alignScreen), 0xF0, 4, kHorzAlign},
    {"vertalign", HF_ENUM, HOFS(alignScreen), 0x0F, 0, kVertAlign},
    {"color", HF_COLOR, HOFS(color), 0, 0, nullptr},
    {"alpha", HF_ALPHA, HOFS(color), 0, 0, nullptr},
    {"label", HF_LABEL, 0, 0, 0, nullptr},
    {"sort", HF_FLOAT, HOFS(sort), 0, 0, nullptr},
    {"foreground", HF_FLAG, 0, 0x1, 0, nullptr},
    {"hidewhendead", HF_FLAG, 0, 0x2, 0, nullptr},
    {"hidewheninkillcam", HF_FLAG, 0, 0x40, 0, nullptr},
    {"hidewhenindemo", HF_FLAG, 0, 0x200, 0, nullptr},
    {"immunetodemogamehudsettings", HF_FLAG, 0, 0x8000, 0, nullptr},
    {"immunetodemofreecamera", HF_FLAG, 0, 0x10000, 0, nullptr},
    {"hidewhileremotecontrolling", HF_FLAG, 0, 0x400, 0, nullptr},
    {"hidewheninmenu", HF_FLAG, 0, 0x4, 0, nullptr},
    {"hidewheninscope", HF_FLAG, 0, 0x2000, 0, nullptr},
    {"fadewhentargeted", HF_FLAG, 0, 0x100, 0, nullptr},
    {"fontstyle3d", HF_STYLE, 0, 0, 0, nullptr},
    {"font3duseglowcolor", HF_FLAG, 0, 0x20, 0, nullptr},
    {"glowcolor", HF_COLOR, HOFS(glowColor), 0, 0, nullptr},
    {"glowalpha", HF_ALPHA, HOFS(glowColor), 0, 0, nullptr},
    {"archived", HF_ARCHIVED, 0, 0, 0, nullptr},
    {"ui3dwindow", HF_UI3D, 0, 0, 0, nullptr},
    {"showplayerteamhudelemtospectator", HF_FLAG, 0, HUDELEM_FLAG_SPECTATOR_SEES_TEAM, 0, nullptr},
};

#undef HOFS

// No type check happens here: the field's kind must match the real type of the member at that
// offset.
template <class T> T *ElemMember(hudelem_t *elem, int ofs)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(elem) + ofs);
}

uint8_t ColorByte(float value)
{
    // Clamps first, as a value outside 0..1 would not fit the byte. 0.5 gives 127.5, rounded to
    // 128, so a script reads back about 0.502.
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

void EnumError(const hud_field_t *field, const char *value)
{
    std::string words;
    for (int i = 0; field->words[i]; ++i)
        words.append(" ").append(field->words[i]);
    Scr_Errorf(kInst, "\"%s\" is not a valid value for hudelem field \"%s\"\nShould be one of:%s", value, field->name,
               words.c_str());
}

void SetEnumField(hudelem_t *elem, const hud_field_t *field)
{
    const char *value = Scr_GetString(kInst, 0);
    // Replaces just the bits under the mask, so the other field in the same byte survives. Setting
    // horzalign to "right" (index 3, shift 4) in a byte of 0x12 keeps 0x02 and adds 0x30, giving
    // 0x32. An unknown word changes nothing and raises the error with the valid ones listed.
    for (int i = 0; field->words[i]; ++i) {
        if (!std::strcmp(value, field->words[i])) {
            uint8_t *byte = ElemMember<uint8_t>(elem, field->ofs);
            *byte = static_cast<uint8_t>((*byte & ~field->bits) | ((i << field->shift) & field->bits));
            return;
        }
    }
    EnumError(field, value);
}

void SetFontStyle(hudelem_t *elem)
{
    const char *value = Scr_GetString(kInst, 0);
    // Works on a copy with both style bits cleared, so the two styles exclude each other and an
    // unknown word leaves the element as it was.
    uint32_t flags = elem->flags & ~(HUDELEM_FLAG_SHADOWED | HUDELEM_FLAG_SHADOWED_MORE);
    if (!std::strcmp(value, "shadowed"))
        flags |= HUDELEM_FLAG_SHADOWED;
    else if (!std::strcmp(value, "shadowedmore"))
        flags |= HUDELEM_FLAG_SHADOWED_MORE;
    else if (std::strcmp(value, "normal")) {
        Scr_Errorf(kInst, "unknown text style '%s', should be normal, shadowed, or shadowedmore", value);
        return;
    }
    elem->flags = flags;
}

void SetFontScale(hudelem_t *elem)
{
    const float scale = Scr_GetFloat(kInst, 0);
    // Zero and negative scales are script errors, while too large a scale is quietly lowered to
    // kMaxFontScale.
    if (scale <= 0.0f) {
        Scr_Errorf(kInst, "font scale was %g; should be > 0", scale);
        return;
    }
    elem->fontScale = scale > kMaxFontScale ? kMaxFontScale : scale;
}

} // namespace

void GScr_AddFieldsForHudElems()
{
    // Registers the row index as the field number, which the setter and getter below use to find
    // the row again.
    for (int i = 0; i < HUDELEM_FIELD_COUNT; ++i)
        Scr_AddClassField(kInst, CLASS_NUM_HUDELEM, hudFields[i].name, static_cast<unsigned int>(i));
}

void Scr_SetHudElemField(int hudElemNum, int field)
{
    ASSERT(hudElemNum >= 0 && hudElemNum < MAX_GAME_HUDELEMS);
    ASSERT(field >= 0 && field < HUDELEM_FIELD_COUNT);
    game_hudelem_t *hud = &g_hudelems[hudElemNum];
    hudelem_t *elem = &hud->elem;
    const hud_field_t *f = &hudFields[field];
    switch (f->kind) {
    case HF_FLOAT:
        *ElemMember<float>(elem, f->ofs) = Scr_GetFloat(kInst, 0);
        break;
    case HF_FONTSCALE:
        SetFontScale(elem);
        break;
    case HF_ENUM:
        SetEnumField(elem, f);
        break;
    // Writes red, green and blue and leaves alpha, which has its own field, as it is.
    case HF_COLOR: {
        float color[3];
        Scr_GetVector(kInst, 0, color);
        hudelem_color_t *c = ElemMember<hudelem_color_t>(elem, f->ofs);
        c->r = ColorByte(color[0]);
        c->g = ColorByte(color[1]);
        c->b = ColorByte(color[2]);
        break;
    }
    case HF_ALPHA:
        ElemMember<hudelem_color_t>(elem, f->ofs)->a = ColorByte(Scr_GetFloat(kInst, 0));
        break;
    case HF_LABEL:
        // The label is stored as the index of a localized string, not as the text itself.
        elem->label = static_cast<uint16_t>(G_LocalizedStringIndex(Scr_GetIString(kInst, 0)));
        break;
    case HF_FLAG:
        if (Scr_GetInt(kInst, 0))
            elem->flags |= f->bits;
        else
            elem->flags &= ~f->bits;
        break;
    case HF_STYLE:
        SetFontStyle(elem);
        break;
    case HF_ARCHIVED:
        hud->archived = Scr_GetInt(kInst, 0);
        break;
    case HF_UI3D:
        // Stored in one byte, so just the low 8 bits count: 256 becomes 0. The default is 255.
        elem->ui3dWindow = static_cast<uint8_t>(Scr_GetInt(kInst, 0));
        break;
    }
}

void Scr_GetHudElemField(int hudElemNum, int field)
{
    ASSERT(hudElemNum >= 0 && hudElemNum < MAX_GAME_HUDELEMS);
    ASSERT(field >= 0 && field < HUDELEM_FIELD_COUNT);
    hudelem_t *elem = &g_hudelems[hudElemNum].elem;
    const hud_field_t *f = &hudFields[field];
    switch (f->kind) {
    case HF_FLOAT:
    case HF_FONTSCALE:
        Scr_AddFloat(kInst, *ElemMember<float>(elem, f->ofs));
        break;
    case HF_ENUM: {
        // Undoes the packing of SetEnumField: mask, then shift down to the index in the word list.
        // A byte of 0x32 read as horzalign gives 3, "right".
        const int i = (*ElemMember<uint8_t>(elem, f->ofs) & f->bits) >> f->shift;
        Scr_AddString(kInst, f->words[i]);
        break;
    }
    case HF_COLOR: {
        const hudelem_color_t *c = ElemMember<hudelem_color_t>(elem, f->ofs);
        const float color[3] = {c->r / 255.0f, c->g / 255.0f, c->b / 255.0f};
        Scr_AddVector(kInst, color);
        break;
    }
    case HF_ALPHA:
        Scr_AddFloat(kInst, ElemMember<hudelem_color_t>(elem, f->ofs)->a / 255.0f);
        break;
    case HF_FLAG:
        Scr_AddBool(kInst, (elem->flags & f->bits) != 0);
        break;
    case HF_STYLE:
        Scr_AddString(kInst, (elem->flags & HUDELEM_FLAG_SHADOWED)        ? "shadowed"
                             : (elem->flags & HUDELEM_FLAG_SHADOWED_MORE) ? "shadowedmore"
                                                                           : "normal");
        break;
    case HF_UI3D:
        Scr_AddInt(kInst, elem->ui3dWindow);
        break;
    // These two can be set but not read: no value is pushed for them.
    case HF_LABEL:
    case HF_ARCHIVED:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Creating elements

namespace {

// Passes the null on after raising the error, so the callers skip handing an element to the
// script.
game_hudelem_t *AllocOrError(int clientNum, int team)
{
    game_hudelem_t *hud = HudElem_Alloc(clientNum, team);
    if (!hud)
        Scr_Error(kInst, "out of hudelems", false);
    return hud;
}

game_hudelem_t *AllocForClientArg()
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (!ent || !ent->client) {
        Scr_ParamError(kInst, 0, "not a client");
        return nullptr;
    }
    // The client number alone limits the audience; TEAM_FREE makes the team test pass whatever
    // side the player is on.
    return AllocOrError(ent->s.number, TEAM_FREE);
}

} // namespace

void GScr_NewHudElem()
{
    // No client and no team means that every player passes the visibility test.
    if (game_hudelem_t *hud = AllocOrError(ENTITYNUM_NONE, TEAM_FREE))
        GScr_AddHudElem(hud);
}

void GScr_NewTeamHudElem()
{
    const int team = Scr_GetTeam(kInst, 0);
    if (game_hudelem_t *hud = AllocOrError(ENTITYNUM_NONE, team))
        GScr_AddHudElem(hud);
}

void GScr_NewClientHudElem()
{
    if (game_hudelem_t *hud = AllocForClientArg())
        GScr_AddHudElem(hud);
}

void GScr_NewDamageIndicatorHudElem()
{
    GScr_NewClientHudElem();
}

void GScr_NewScoreHudElem()
{
    if (game_hudelem_t *hud = AllocForClientArg()) {
        // Marks the element as a score, a type that HudSetValue leaves in place when it sets the
        // number.
        hud->elem.type = HE_TYPE_SCORE;
        GScr_AddHudElem(hud);
    }
}

void GScr_NewDebugHudElem()
{
    if (game_hudelem_t *hud = AllocOrError(ENTITYNUM_NONE, TEAM_FREE)) {
        // GatherShownHudElems skips elements with this flag, so the element occupies a slot but is
        // not copied to player states.
        hud->elem.flags |= HUDELEM_FLAG_DEBUG;
        GScr_AddHudElem(hud);
    }
}

// ---------------------------------------------------------------------------------------------
// Methods


static game_hudelem_t *HudOf(scr_entref_t ref)
{
    // The class is checked before the number is used, because entnum of another class counts in a
    // different table. Whether the slot is in use is not checked here.
    if (ref.classnum != CLASS_NUM_HUDELEM) {
        Scr_ObjectError(kInst, "not a hud element");
        return nullptr;
    }
    ASSERT(ref.entnum < MAX_GAME_HUDELEMS);
    return &g_hudelems[ref.entnum];
}

// Seconds of argument index to the nearest millisecond.
static int SecondsToMs(unsigned int index, float seconds)
{
    return Scr_SecondsToMsec(kInst, index, seconds, true);
}

// A timed change's duration: above 0 and at most 60 s, else the error with the kind's word.
static bool OverTimeMs(const char *word, int *ms)
{
    const float seconds = Scr_GetFloat(kInst, 0);
    if (seconds <= 0.0f) {
        Scr_Errorf(kInst, "%s time %g <= 0", word, seconds);
        return false;
    }
    // The callers keep the duration in a uint16_t, which ends at 65535; the longest allowed time,
    // 60 s, is 60000 ms and still fits. On either error *ms is not written, and the callers return
    // without reading it.
    if (seconds > 60.0f) {
        Scr_Errorf(kInst, "%s time %g > 60", word, seconds);
        return false;
    }
    *ms = SecondsToMs(0, seconds);
    return true;
}

// A material and its optional size, from argument `first` on.
static void SetMaterial(hudelem_t *elem, unsigned int first)
{
    elem->materialIndex = static_cast<uint8_t>(G_MaterialIndex(Scr_GetString(kInst, first)));
    int width = 0;
    int height = 0;
    // A width brings the height with it: as soon as the argument after the material exists, the
    // one behind it is read too. Without them the size is 0 by 0.
    if (Scr_GetNumParam(kInst) > first + 1) {
        width = Scr_GetInt(kInst, first + 1);
        height = Scr_GetInt(kInst, first + 2);
    }
    if (width < 0) {
        Scr_Errorf(kInst, "width %d < 0", width);
        return;
    }
    if (height < 0) {
        Scr_Errorf(kInst, "height %d < 0", height);
        return;
    }
    // Reached just with both sizes at 0 or more; a negative one raises its error and leaves width
    // and height as they were.
    elem->width = static_cast<int16_t>(width);
    elem->height = static_cast<int16_t>(height);
}

void HudSetText(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    char text[1024];
    text[0] = 0;
    size_t length = 0;
    for (unsigned int i = 0; i < Scr_GetNumParam(kInst); ++i) {
        const char *part = Scr_GetIString(kInst, i);
        const size_t n = std::strlen(part);
        // The arguments are joined in order, and joining stops at the first part that would not
        // fit together with its terminator: after 1000 characters a part of 23 still fits, one of
        // 24 does not. A part is taken whole or not at all.
        if (length + n >= sizeof(text))
            break;
        std::memcpy(text + length, part, n + 1);
        length += n;
    }
    // Comes after the arguments are read and before the new index is stored, since it zeroes the
    // text field as well.
    ClearKindFields(&hud->elem);
    hud->elem.type = HE_TYPE_TEXT;
    hud->elem.text = static_cast<uint16_t>(G_LocalizedStringIndex(text));
}

void HudClearAllTextAfterHudElem(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    // Index 0 stands for no text, so there would be no position to clear from.
    if (!hud->elem.text) {
        Scr_Error(kInst,
                  "Hud elem doesn't reference any text.  Make sure to call setText before using clearAllTextAfterHudElem.",
                  false);
        return;
    }
    // Empties the localized strings behind this element's own up to the last one, whoever uses
    // them. With text index 5 clearing starts at CS_LOCALIZED_STRINGS + 6, so other elements whose
    // text or label has a higher index lose it too.
    for (int i = CS_LOCALIZED_STRINGS + hud->elem.text + 1; i <= CS_LOCALIZED_LAST; ++i)
        SV_SetConfigstring(i, "");
}

void HudSetShader(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const unsigned int count = Scr_GetNumParam(kInst);
    // Exactly one or three arguments: SetMaterial reads a height whenever a width is given, so two
    // would leave it without one.
    if (count != 1 && count != 3) {
        Scr_Error(kInst, "USAGE: <hudelem> setShader(\"materialname\"[, optional_width, optional_height]);", false);
        return;
    }
    ClearKindFields(&hud->elem);
    hud->elem.type = HE_TYPE_MATERIAL;
    SetMaterial(&hud->elem, 0);
}

void HudSetTargetEnt(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    game_entity_t *ent = GScr_GetEntity(0);
    if (hud && ent)
        hud->elem.targetEntNum = static_cast<uint16_t>(ent->s.number);
}

void HudClearTargetEnt(scr_entref_t ref)
{
    if (game_hudelem_t *hud = HudOf(ref))
        hud->elem.targetEntNum = ENTITYNUM_NONE;
}

static void SetTimer(scr_entref_t ref, int type, bool mustBePositive)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const float seconds = Scr_GetFloat(kInst, 0);
    const int ms = SecondsToMs(0, seconds);
    // The test is made on the rounded milliseconds, so 0.0004 s counts as 0 and is refused. The
    // checks come before the element is changed, so a refused call leaves it as it was.
    if (mustBePositive && ms < 1) {
        Scr_Errorf(kInst, "time %g should be > 0", seconds);
        return;
    }
    ClearKindFields(&hud->elem);
    hud->elem.type = static_cast<uint8_t>(type);
    // Stores an absolute level time, not a remaining one: 1.5 s set at level time 20000 gives
    // 21500. Nothing on the server has to count it down.
    hud->elem.time = level.time + ms;
}

void HudSetTimer(scr_entref_t ref) { SetTimer(ref, HE_TYPE_TIMER_DOWN, true); }
// Accepts 0 and negative seconds, which put the stored time at or before the present level time,
// as for a count that has already been running.
void HudSetTimerUp(scr_entref_t ref) { SetTimer(ref, HE_TYPE_TIMER_UP, false); }
void HudSetTenthsTimer(scr_entref_t ref) { SetTimer(ref, HE_TYPE_TENTHS_TIMER_DOWN, true); }
void HudSetTenthsTimerUp(scr_entref_t ref) { SetTimer(ref, HE_TYPE_TENTHS_TIMER_UP, true); }

static void SetClock(scr_entref_t ref, int type, bool mustBePositive)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const float seconds = Scr_GetFloat(kInst, 0);
    const float duration = Scr_GetFloat(kInst, 1);
    if (mustBePositive && seconds <= 0.0f) {
        Scr_Errorf(kInst, "time %g should be > 0", seconds);
        return;
    }
    if (duration <= 0.0f) {
        Scr_Errorf(kInst, "duration %g should be > 0", duration);
        return;
    }
    // Both times have been accepted by now. The clear must come before SetMaterial, as it would
    // erase the material and size that call fills in.
    ClearKindFields(&hud->elem);
    hud->elem.type = static_cast<uint8_t>(type);
    hud->elem.time = level.time + SecondsToMs(0, seconds);
    hud->elem.duration = SecondsToMs(1, duration);
    SetMaterial(&hud->elem, 2);
}

// The arguments are the time, the full duration, the material and an optional size; the last three
// go through the same path for both clock directions.
void HudSetClock(scr_entref_t ref) { SetClock(ref, HE_TYPE_CLOCK_DOWN, true); }
void HudSetClockUp(scr_entref_t ref) { SetClock(ref, HE_TYPE_CLOCK_UP, false); }

void HudSetValue(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const float value = Scr_GetFloat(kInst, 0);
    // A score element keeps its type and gets a new number; any other kind is turned into a plain
    // value element, with its old kind-specific fields cleared.
    if (hud->elem.type != HE_TYPE_SCORE) {
        ClearKindFields(&hud->elem);
        hud->elem.type = HE_TYPE_VALUE;
    }
    hud->elem.value = value;
}

void HudSetWaypoint(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const unsigned int count = Scr_GetNumParam(kInst);
    hudelem_t &elem = hud->elem;
    // The kind-specific fields are not cleared here, so a material and size given by an earlier
    // setShader stay with the waypoint. Calling setShader afterwards turns the element back into a
    // plain material.
    elem.type = HE_TYPE_WAYPOINT;
    elem.value = static_cast<float>(Scr_GetInt(kInst, 0));
    // Reset first, so that a call without an offscreen material, or with an empty name, does not
    // keep the one from an earlier call.
    elem.offscreenMaterialIdx = 0;
    if (count > 1) {
        const char *material = Scr_GetString(kInst, 1);
        if (*material)
            elem.offscreenMaterialIdx = static_cast<uint8_t>(G_MaterialIndex(material));
    }
    if (count > 2)
        elem.time = Scr_GetInt(kInst, 2);
    if (Scr_GetOptionalInt(kInst, 3, 0))
        elem.flags |= HUDELEM_FLAG_WAYPOINT;
}

void HudFadeOverTime(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    int ms;
    if (!hud || !OverTimeMs("fade", &ms))
        return;
    hudelem_t &elem = hud->elem;
    // Captures the colour as it looks now, even in the middle of another fade, so a new fade
    // starts without a jump: alpha going from 255 to 0 is 127 halfway, and that becomes the new
    // start. The target stays in color, so a script calls this first and then sets the new colour
    // or alpha; set beforehand, with no fade running, start and target would be equal.
    const float frac = LerpFraction(elem.fadeStartTime, elem.fadeTime);
    hudelem_color_t from;
    from.r = LerpByte(elem.fromColor.r, elem.color.r, frac);
    from.g = LerpByte(elem.fromColor.g, elem.color.g, frac);
    from.b = LerpByte(elem.fromColor.b, elem.color.b, frac);
    from.a = LerpByte(elem.fromColor.a, elem.color.a, frac);
    elem.fromColor = from;
    elem.fadeStartTime = level.time;
    elem.fadeTime = static_cast<uint16_t>(ms);
}

void HudChangeFontScaleOverTime(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    int ms;
    if (!hud || !OverTimeMs("scale", &ms))
        return;
    hudelem_t &elem = hud->elem;
    // Works like the colour fade: the start is the scale visible now, for example 1.25 a quarter
    // of the way from 1.0 to 2.0, and the script sets fontscale after the call to give the new
    // target.
    const float frac = LerpFraction(elem.fontScaleStartTime, elem.fontScaleTime);
    elem.fromFontScale = elem.fromFontScale + (elem.fontScale - elem.fromFontScale) * frac;
    elem.fontScaleStartTime = level.time;
    elem.fontScaleTime = static_cast<uint16_t>(ms);
}

void HudScaleOverTime(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    int ms;
    if (!hud || !OverTimeMs("scale", &ms))
        return;
    hudelem_t &elem = hud->elem;
    elem.scaleStartTime = level.time;
    elem.scaleTime = static_cast<uint16_t>(ms);
    // The stored size must be saved as the start before the two lines below overwrite it. Unlike
    // the fade, the new target size comes with the call itself, as its second and third arguments.
    elem.fromWidth = elem.width;
    elem.fromHeight = elem.height;
    elem.width = static_cast<int16_t>(Scr_GetInt(kInst, 1));
    elem.height = static_cast<int16_t>(Scr_GetInt(kInst, 2));
}

void HudMoveOverTime(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    int ms;
    if (!hud || !OverTimeMs("move", &ms))
        return;
    hudelem_t &elem = hud->elem;
    elem.moveStartTime = level.time;
    elem.moveTime = static_cast<uint16_t>(ms);
    // Saves the present position and both alignment bytes as the start. The target is whatever x,
    // y and alignments the script sets afterwards, so the call has to come before those changes.
    elem.fromX = elem.x;
    elem.fromY = elem.y;
    elem.fromAlignOrg = elem.alignOrg;
    elem.fromAlignScreen = elem.alignScreen;
}

void HudReset(scr_entref_t ref)
{
    if (game_hudelem_t *hud = HudOf(ref))
        HudElem_SetDefaults(hud);
}

void HudDestroy(scr_entref_t ref)
{
    if (game_hudelem_t *hud = HudOf(ref))
        HudElem_Free(hud);
}

// Effect times in ms from argument `first` on; each must be 0 or more.
static bool EffectTimes(unsigned int first, int count, uint16_t *out[])
{
    for (int i = 0; i < count; ++i) {
        // Times are stored as they are read, so when a later one is negative the earlier ones have
        // already been replaced; the caller then skips the flag and the start time.
        const int ms = Scr_GetInt(kInst, first + i);
        if (ms < 0) {
            Scr_ParamErrorf(kInst, first + i, "Time (%i) must be greater than zero.", ms);
            return false;
        }
        *out[i] = static_cast<uint16_t>(ms);
    }
    return true;
}

static void SetLetterEffect(scr_entref_t ref, uint32_t flag)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    hudelem_t &elem = hud->elem;
    // This order is the order of the script arguments: time per letter, start of the decay, length
    // of the decay.
    uint16_t *times[] = {&elem.fxLetterTime, &elem.fxDecayStartTime, &elem.fxDecayDuration};
    if (!EffectTimes(0, 3, times))
        return;
    elem.flags |= flag;
    // The effect's times count from this moment, so calling the method again restarts it.
    elem.fxBirthTime = level.time;
}

void HudSetPulseFx(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    // The client number indexes s_pulseSound below. Elements for a team or for everyone hold
    // ENTITYNUM_NONE, which is no client index, and are refused.
    if (hud->clientNum < 0 || hud->clientNum >= MAX_GENTITY_CLIENTS) {
        Scr_Error(kInst, "SetPulseFX called on a non-client entity hud element\n", false);
        return;
    }
    SetLetterEffect(ref, 0);
    uint8_t &sound = s_pulseSound[hud->clientNum];
    // Runs through 1 to 31 and back to 1: after 31 the remainder is 0, which is replaced by 1.
    // Successive pulses for one client therefore get different numbers, and 0 stays free for an
    // element that has had none.
    sound = static_cast<uint8_t>((sound + 1) % 32);
    if (!sound)
        sound = 1;
    hud->elem.soundID = sound;
}

void HudSetDecodeFx(scr_entref_t ref) { SetLetterEffect(ref, HUDELEM_FLAG_DECODE); }
void HudSetTypewriterFx(scr_entref_t ref) { SetLetterEffect(ref, HUDELEM_FLAG_TYPEWRITER); }

void HudSetRedactFx(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    hudelem_t &elem = hud->elem;
    // Takes four times and none per letter, hence its own list in place of SetLetterEffect. The
    // last two are the values that HudElem_SetDefaults preserves.
    uint16_t *times[] = {&elem.fxDecayStartTime, &elem.fxDecayDuration, &elem.fxRedactDecayStartTime,
                         &elem.fxRedactDecayDuration};
    if (!EffectTimes(0, 4, times))
        return;
    elem.flags |= HUDELEM_FLAG_REDACT;
    elem.fxBirthTime = level.time;
}

void HudGetTextWidth(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    // Only a text element has a text index to look up; for the other kinds the field has been
    // cleared or has no bearing on what is shown.
    if (hud->elem.type != HE_TYPE_TEXT) {
        Scr_Error(kInst, "GetTextWidth called on a non text type hud elem", false);
        return;
    }
    char text[128];
    SV_GetConfigstring(CS_LOCALIZED_STRINGS + hud->elem.text, text, sizeof(text));
    // The width is that of the text players read, not of its reference.
    const char *shown = SEH_TranslateMessage(text, "hudelem text", 0);
    // The element's font scale just picks the font; the measuring itself is done at 1.0, so two
    // scales that pick the same font give the same width. A message that fails to translate is
    // measured as an empty string.
    Scr_AddInt(kInst, UI_TextWidth(-1, shown ? shown : "", 0, UI_GetFontForScale(hud->elem.fontScale), 1.0f) / 2);
}

void HudSetPerks(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    game_entity_t *ent = GScr_GetEntity(0);
    if (!hud || !ent)
        return;
    hud->elem.type = HE_TYPE_PERKS;
    // Shares the field with setTargetEnt, so whichever of the two is called last decides the
    // entity.
    hud->elem.targetEntNum = static_cast<uint16_t>(ent->s.number);
}

void HudSetPlayerNameString(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const scr_entref_t arg = Scr_GetEntityRef(kInst, 0);
    // The class test comes first because entnum is an index into g_entities only for that class.
    // Bad arguments are printed to the console instead of raising a script error, and the element
    // is left unchanged.
    if (arg.classnum != CLASS_NUM_ENTITY || !g_entities[arg.entnum].r.inuse) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid entity passed to hudelem setplayernamestring()\n");
        return;
    }
    if (!g_entities[arg.entnum].client) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid entity passed to hudelem setplayernamestring(), entity is not a client\n");
        return;
    }
    ClearKindFields(&hud->elem);
    hud->elem.type = HE_TYPE_PLAYERNAME;
    // The client's entity number travels in the float value field, which holds small whole numbers
    // exactly.
    hud->elem.value = static_cast<float>(arg.entnum);
}

void HudSetMapNameString(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (!*name) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid mapname passed to hudelem setmapnamestring()\n");
        return;
    }
    char path[256];
    std::snprintf(path, sizeof(path), "maps/mp/%s.d3dbsp", name);
    // Called without a buffer, this just asks for the file's size; a negative result means that
    // there is no such map. The name "mp_test" would be looked up as maps/mp/mp_test.d3dbsp.
    if (FS_ReadFile(path, nullptr) < 0) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid map name passed to hudelem setmapnamestring(), map not found\n");
        return;
    }
    // There is one config string for the map name, so setting it changes what is shown by every
    // element of this type, not just by this one.
    SV_SetConfigstring(CS_MAPNAME, name);
    ClearKindFields(&hud->elem);
    hud->elem.type = HE_TYPE_MAPNAME;
}

void HudSetGameTypeString(scr_entref_t ref)
{
    game_hudelem_t *hud = HudOf(ref);
    if (!hud)
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (!*name) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid entity passed to hudelem setgametypestring()\n");
        return;
    }
    if (!Scr_IsValidGameType(name)) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Invalid gametype '%s'\n", name);
        return;
    }
    // Stored once for the whole server like the map name, and only after the name has passed the
    // game type check. Here the element also carries the config string's index in its value.
    SV_SetConfigstring(CS_GAMETYPE, name);
    ClearKindFields(&hud->elem);
    hud->elem.type = HE_TYPE_GAMETYPE;
    hud->elem.value = static_cast<float>(CS_GAMETYPE);
}


