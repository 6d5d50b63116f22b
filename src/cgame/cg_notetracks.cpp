/*
 * Takes the notes an animation update left in the shared notify list and turns each into game
 * effects for one entity. CG_ProcessEntityNoteTracks checks the entity number and hands the notes
 * over one by one; CG_HandleEntityNoteTrack then picks the route by the note's notify name, its
 * type and the prefix of its text. Whichever route a note takes, its text is also offered to the
 * sound and rumble handlers, which ignore text without their own prefix. Hand and clip commands
 * last beyond the call, as they are written to the player's clientinfo.
 */
#include "cgame/cg_notetracks.h"

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_footsteps.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_entities.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "game/g_scr_const.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"
#include "xanim/xanim_clientnotify.h"

namespace {

constexpr int kWeaponClassRocketLauncher = 6;
constexpr int kDefaultFootstepBone = 0;

bool HasPrefix(const char *name, const char *prefix)
{
    // Compares just the prefix's length and ignores case, so "SNDNT#x" matches "sndnt#". A name
    // shorter than the prefix differs at its terminator and fails.
    return !I_strnicmp(name, prefix, static_cast<int>(strlen(prefix)));
}

bool DemoFreeCamera()
{
    return Demo_IsPlaying() && Demo_IsFreeCamera();
}

// The gun-hand and clip commands of a player's note, kept in his client info (the clip drop and
// the model rebuild read them there); true when one matched.
bool HandCommand(const char *name, int entnum, CgameGlobals *cgameGlob, const centity_t *cent)
{
    // The index is not tested here: the caller passes numbers below CG_MAX_CLIENTS only, and
    // CG_ProcessEntityNoteTracks has turned away negative ones.
    clientinfo_t &hands = cgameGlob->bgs.clientinfo[entnum];
    if (!I_stricmp(name, "anim_gunhand = \"left\"")) {
        hands.leftHandGun = true;
    } else if (!I_stricmp(name, "anim_gunhand = \"right\"")) {
        hands.leftHandGun = false;
    } else if (!I_stricmp(name, "drop clip")) {
        // A weapon of this class gets no drop time, but the clip state below is reset for it all
        // the same.
        if (BG_GetWeaponDef(cent->nextState.weapon)->weaponClass != kWeaponClassRocketLauncher)
            hands.clipDropTime = cgameGlob->time;
        hands.clipAttached = true;
        hands.clipOnLeftHand = false;
    } else if (!I_stricmp(name, "attach clip left")) {
        hands.clipAttached = true;
        hands.clipOnLeftHand = true;
    } else if (!I_stricmp(name, "detach clip left")) {
        hands.clipAttached = false;
        hands.clipOnLeftHand = false;
    } else {
        // Leaves before the dirty mark, so a note that is no hand command does not cause a
        // rebuild.
        return false;
    }
    hands.dobjDirty = 1;
    return true;
}

// A sound-note callback of the scripts with the note, the entity and the local client.
void SoundNotify(int localClientNum, int entnum, const char *name, int callback)
{
    // The tests come before the first push, so no argument is left on the script stack when there
    // is nobody to call. A zero handle means the callback is not set.
    if (entnum >= CG_MAX_SNAPSHOT_ENTITIES || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT) ||
        !cg_scriptHandles.callbacks[callback])
        return;
    // Pushed last to first: the callback gets (localClientNum, entity, note).
    Scr_AddString(SCRIPTINSTANCE_CLIENT, name);
    Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, entnum, 0, localClientNum);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    // The 3 must match the number of values pushed above.
    CG_RunClientCallbackWithArgs(localClientNum, callback, -1, 3);
}

} // namespace

void CG_HandleEntityNoteTrack(XAnimClientNotify *note, int entnum, CgameGlobals *cgameGlob, centity_t *cent,
                              int localClientNum)
{
    const char *name = note->GetNoteName();
    if (!name)
        name = "";
    // Outside the zombies mode a note with a notify name goes to the scripts alone and skips the
    // hand commands, footsteps and sound callbacks. In the zombies mode it is handled by its text
    // like the rest.
    if (note->HasNotifyName() && !Com_SessionMode_IsZombiesGame()) {
        if (Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
            // The note's text is the one argument of the notify, hence the count of 1 in the next
            // call.
            Scr_AddConstString(SCRIPTINSTANCE_CLIENT, note->noteName);
            CScr_NotifyEntity(localClientNum, cent, note->GetNotifyName(), 1);
        }
    } else {
        // The result is not used: a note that matched a hand command still goes through the prefix
        // tests below, where none of the hand commands has a matching prefix.
        if ((note->GetNotifyType() & 1) && entnum < CG_MAX_CLIENTS)
            HandCommand(name, entnum, cgameGlob, cent);
        if (HasPrefix(name, "dogstep_") || HasPrefix(name, "footstep_"))
            CG_NoteTrackFootstep(note, localClientNum, cent);
        else if (HasPrefix(name, "sound_"))
            SoundNotify(localClientNum, entnum, name, CG_SCRIPT_DOG_SOUND_NOTIFY);
        else if (HasPrefix(name, "scr_"))
            SoundNotify(localClientNum, entnum, name, CG_SCRIPT_SOUND_NOTIFY);
    }
    // Runs for both branches above, so a note sent to the scripts can still play a sound or a
    // rumble.
    CG_NoteTrackSound(localClientNum, entnum, cent->pose.origin, name, false);
    CG_NoteTrackRumble(localClientNum, entnum, name);
}

void CG_AdvanceDObjAnim(const CgameGlobals *cgameGlob, DObj *obj, int flags)
{
    // The frame time is in milliseconds and the animation system takes seconds: 50 becomes 0.05.
    XAnimUpdateObj(obj, static_cast<float>(cgameGlob->frametime) * 0.001f, flags);
}

void CG_ProcessEntityNoteTracks(int localClientNum, int entnum)
{
    // The list is not asked for by entity, so the caller must pass the number of the entity whose
    // notes are in it at that moment.
    XAnimClientNotifyList *list = XAnimGetClientNotifyList();
    if (!list || entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    // Bounded by the array's size as well as by the count, so a count beyond the array cannot read
    // past its end.
    for (int i = 0; i < list->count && i < XANIM_CLIENT_NOTIFY_COUNT; ++i)
        CG_HandleEntityNoteTrack(&list->notifies[i], entnum, cgameGlob, cent, localClientNum);
}

void CG_NoteTrackSound(int localClientNum, int entnum, const float *origin, const char *noteName, bool forceSound)
{
    // The prefix is six characters long, which is the offset used for the alias below:
    // "sndnt#reload" plays "reload".
    if (!noteName || !HasPrefix(noteName, "sndnt#"))
        return;
    // forceSound overrides the hidden model only; a demo's free camera silences the note either
    // way.
    if ((!forceSound && CG_IsEntityModelHidden(localClientNum, entnum)) || DemoFreeCamera())
        return;
    // "sndnt#" alone names the alias of the empty name.
    CG_PlaySoundAliasByName(localClientNum, entnum, origin, false, 0, 1.0f, noteName + 6);
}

void CG_NoteTrackRumble(int localClientNum, int entnum, const char *noteName)
{
    // Unlike the sound notes, rumbles are not held back by a hidden model or a free demo camera.
    if (noteName && HasPrefix(noteName, "rmbnt#"))
        CG_PlayRumbleOnEntity(localClientNum, noteName + 6, entnum);
}

int CG_FootstepNoteBoneIndex(unsigned int noteId, const char *noteName)
{
    // The game's footstep bone map, built from its script strings at its start.
    for (int i = 0; g_boneMap && i < g_boneMapCount; ++i) {
        // The first entry with the note's id wins. Without a map the loop does not run and the
        // lookup ends at the default bone.
        if (g_boneMap[i].notetrack == noteId)
            return g_boneMap[i].bone;
    }
    Com_Printf(0, "Unknown note track string %s - could not convert to bone index.\n", noteName ? noteName : "");
    return kDefaultFootstepBone;
}

void CG_NoteTrackFootstep(XAnimClientNotify *note, int localClientNum, centity_t *cent)
{
    if (!(cent->flags & CENT_FLAG_NEXT_VALID))
        return;
    // The event carries the notify name when there is one, but the bone is looked up by the note's
    // own name, because the map is keyed by that.
    const unsigned int id = note->HasNotifyName() ? note->GetNotifyName() : note->noteName;
    const int bone = CG_FootstepNoteBoneIndex(note->noteName, note->GetNoteName());
    // The step sounds at the bone (the first tag); the note goes as the second.
    CG_AddFootstepEvent(localClientNum, cent, static_cast<uint16_t>(id), static_cast<uint16_t>(bone));
}

