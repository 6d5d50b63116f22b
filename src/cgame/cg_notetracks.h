#pragma once
// Animation notes of client entities: notifies for the client scripts, a player's gun hand and
// clip, footsteps, sound-note callbacks, sound notes ("sndnt#<alias>") and rumble notes
// ("rmbnt#<rumble>").
#include <cstdint>

#include "cgame/cg_local.h"

struct XAnimClientNotify;

struct DObj;

// Advances the instance's animations by the frame time with the animation system's note flags.
void CG_AdvanceDObjAnim(const CgameGlobals *cgameGlob, DObj *obj, int flags);
void CG_ProcessEntityNoteTracks(int localClientNum, int entnum);
void CG_HandleEntityNoteTrack(XAnimClientNotify *note, int entnum, CgameGlobals *cgameGlob, centity_t *cent,
                              int localClientNum);
void CG_NoteTrackSound(int localClientNum, int entnum, const float *origin, const char *noteName, bool forceSound);
void CG_NoteTrackRumble(int localClientNum, int entnum, const char *noteName);
int CG_FootstepNoteBoneIndex(unsigned int noteId, const char *noteName);
void CG_NoteTrackFootstep(XAnimClientNotify *note, int localClientNum, centity_t *cent);
