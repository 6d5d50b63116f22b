#pragma once
// The weapons' own sounds on the client: the shot with its shell-casing tail, the spin sounds of
// minigun turrets, the view model's note tracks (script notify, sound map, laser switching) and
// the weapon-sound start-up that also empties the automatic-fire simulations.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;
struct WeaponDef;
struct centity_t;
struct WeaponShotSound;

// Registers snd_autoSim (once), empties the automatic-fire simulations and notes the time; the
// laser, breath and fire-loop states start over.
void CG_InitWeaponSounds();

// The shot sound of a fired weapon (the first-person variants for the shooter's own view), its
// extra layer for the first shot of a burst, the entity's firing markers and the shell casing.
void CG_SndWeaponFire(const WeaponShotSound &shot);

// A fake-fire shot's near miss: the compass record of the shooter, the "fake_fire" notify, and
// within 1000 units of an enemy shooter, by cg_fakefireWizbyChance, the near-miss sound.
void CG_FakeFireWhizby(const WeaponShotSound &shot, const WeaponDef *weaponDef);

// The spin sounds of a minigun carried by an entity, from the previous and the current spin
// fraction: the spin loop above snd_minigun_loop_start at a pitch between snd_minigun_pitch_start
// and snd_minigun_pitch_end (kept in [0.1, 2]), the start-spin sound when the spin reaches 0.2,
// the stop-spin sound when it leaves full spin, and the start, loop and end fire sounds.
void CG_UpdateMinigunTurretSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                  const WeaponDef *weapDef, float previousSpin, float spin);
// The jetgun's: its loop above snd_jetgun_loop_start at the jetgun pitches, the stop-spin sound when
// the spin falls below that, the start-spin sound when it rises from rest (stopped again when it
// falls, except from full); nothing in the kill camera.
void CG_UpdateJetgunSounds(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                           const WeaponDef *weapDef, float previousSpin, float spin);
// The spin loop's pitch for a spin fraction: from start to end, kept in [0.1, 2].
float CG_MinigunSpinPitch(float spin);
float CG_SpinPitchBetween(float start, float end, float spin);

// The view model's note tracks of this frame for the view-model weapon of ps.
void CG_ProcessViewModelNoteTracks(int localClientNum, const player_state_t *ps, bool firstPerson);
// One note of the view model: the level notify "notetrack", the weapon's sound map, the entity
// note handlers and, in first person, the laser switch.
void CG_HandleViewModelNoteTrack(int localClientNum, const player_state_t *ps, bool firstPerson, const char *noteName);
void CG_PlayNoteTrackSoundMap(const char *noteName, int localClientNum, const WeaponDef *weapDef);
// Set by a "laser_off" note, cleared by "laser_on"; the laser sight shows while it is clear.
bool CG_IsLaserOff(int localClientNum);
void CG_SetLaserOff(int localClientNum, bool off);

// Holding breath with a scoped weapon: the breath-in notify, the heartbeat past its threshold, the
// breath-out or gasp notify on release and the hold-breath duck. Once a frame.
void CG_UpdateHoldBreath(int localClientNum);
// At spawn: not holding, no delay.
void CG_ResetHoldBreath(int localClientNum);
// The charge-shot loop while a Charge Shot weapon charges.
void CG_PlayChargeShotLoop(int localClientNum);
// The sonar attachment's pulse once every cg_sonarAttachmentPulseInterval seconds.
void CG_PlaySonarPulse(int localClientNum);
