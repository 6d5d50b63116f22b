#pragma once
// Client script builtins over client entities: the local player's predicted state, finding and
// listing entities, traces, and the client-only entities ("fake" entities, numbers 1024..1791)
// that scripts spawn, place, give looping effects and sounds, link and delete.
#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"
#include "qcommon/cm_traceresults.h"

// Pushes a client entity as a script entity of the local client.
void CScr_AddEntity(const centity_t *cent, int localClientNum);
// The entity argument as a client entity; a value that is no client entity raises error on it.
// entnum (when given) receives the entity's number.
centity_t *CScr_GetEntityArg(unsigned int index, const char *error, int *entnum = nullptr);

// Pushes the array of a trace from start to end: "fraction", "position", with withEntity the
// snapshot entity hit of local client 0 as "entity" (undefined for none and the world), then
// "normal" (the direction of the trace when nothing was hit) and "surfacetype" ("none" then);
// false after the error naming the builtin when the trace gave no number.
bool CScr_AddTraceResult(const char *builtin, const vec3_t start, const vec3_t end, const TraceResults &trace,
                         bool withEntity);

// Marks a client-only entity in use (index 0..767), counting it once; a newly used one reports the
// peaks "Fake Ents" (all in use) and "Fake Ents Dynamic" (those past what the level set up).
void CScr_MarkFakeEntInUse(int localClientNum, int fakeIndex);
// What the level took for itself at its start (from the map and from its scripts).
void CScr_SetLevelFakeEntCounts(int localClientNum, int fromMap, int fromScript);
// The lowest free client-only entity, marked and numbered; -1 after the script error that all
// are in use.
int CScr_AllocFakeEnt(int localClientNum);
// The same without the error: -1 when all are in use.
int CScr_TakeFreeFakeEnt(int localClientNum);
int CScr_FakeEntsInUseCount(int localClientNum);
// Frees the client-only entities `delete` marked this frame.
void CScr_FreePendingFakeEnts(int localClientNum);
// What the client scripts set up that runs once per client frame, after the entity pass: the
// light mixers, the sound randoms, then the deletions the frame asked for.
void CScr_RunClientFrame(int localClientNum);
// Frees a client entity's script object (the client game frees the entity); scripts holding it
// see it removed.
void CScr_FreeEntityScriptObject(int localClientNum, int entnum);
// Notifies the script object of a client entity with arguments the caller pushed.
void CScr_NotifyEntity(int localClientNum, const centity_t *cent, unsigned int stringValue, unsigned int paramcount);
// A destructible's stage broke: "broken" on its client entity with the stage's text as the one
// argument, while the client scripts run.
void CScr_DestructibleBrokenNotify(int localClientNum, int entityNum, const char *breakNotify);

// A profiler event around a builtin's work, closed however the builtin ends.
class CScrProfileEvent {
public:
    explicit CScrProfileEvent(const char *name);
    ~CScrProfileEvent();
    CScrProfileEvent(const CScrProfileEvent &) = delete;
    CScrProfileEvent &operator=(const CScrProfileEvent &) = delete;
};

// What builtins of several families share.
bool CScr_IsLivingType(int eType);
// The same as a check of self, raising "IsAlive called on the wrong kind of entity".
bool CScr_CheckLivingType(const centity_t *cent);
// An effect id argument (1..195); 0 after "CScr_PlayFX: invalid effect id %d" on it.
int CScr_EffectIdArg(unsigned int index);
// The "%s (effect = %s)" argument error naming the effect's config string.
void CScr_EffectArgError(unsigned int index, int localClientNum, int effectId, const char *message);
// A direction argument normalized; false after the effect argument error that it is zero.
bool CScr_EffectDirectionArg(unsigned int index, int localClientNum, int effectId, const char *zeroError,
                             vec3_t out);
// Angles of a forward direction, or of forward with up made orthogonal to it (up may be null);
// false after the error that the two are parallel.
bool CScr_AnglesFromForwardUp(const vec3_t forward, const vec3_t up, vec3_t angles);
// A fade argument in seconds within 0..32 as milliseconds; false after "<builtin>: invalid fade
// value ..." on it.
bool CScr_FadeArg(unsigned int index, const char *builtin, int *fadeMs);
// A model argument as a model index: "" none (0), "*" and a number that brush model, else a
// precached model's index; -1 after the argument error (notPrecached takes the name; with
// terminal a model not precached ends the scripts, as a missing asset of theirs does).
int CScr_ModelIndexArg(unsigned int index, int localClientNum, const char *notPrecached, bool terminal);
// The looping-effect values a client-only entity keeps beside its cull distance and period.
struct CScrLoopFx {
    float cullDist;
    int32_t period;
    float fraction;
    int32_t count;
};
CScrLoopFx &CScr_LoopFx(centity_t *cent);

// Function handlers.
void CScr_ClientHasSnapshot();
void CScr_GetServerTime();
void CScr_GetMapCenter();
void CScr_TracePoint();
void CScr_SetThirdPerson();
void CScr_GetLocalClientPos();
void CScr_GetLocalClientEyePos();
void CScr_GetLocalClientAngles();
void CScr_AimingAtFriendly();
void CScr_IsThrowingGrenade();
void CScr_IsMeleeing();
void CScr_IsSwitchingWeapons();
void CScr_IsOnTurret();
void CScr_GetWeaponAmmoClip();
void CScr_IsInVehicle();
void CScr_IsAlive();
void CScr_Spawn();
void CScr_DeleteFakeEnt();
void CScr_GetEntByNum();
void CScr_GetEnt();
void CScr_GetEntArray();
void CScr_GetLocalPlayers();
void CScr_GetLocalPlayer();
void CScr_GetNonPredictedLocalPlayer();
void CScr_GetWeaponModel();
void CScr_SpawnFakeEnt();
void CScr_SetFakeEntOrg();
void CScr_PlayLoopedFx();
void CScr_FakeEntPlayLoopSound();
void CScr_FakeEntStopLoopSound();
void CScr_SpawnPlane();

// Method handlers.
void CScr_IsAliveMethod(scr_entref_t entref);
void CScr_DeleteMethod(scr_entref_t entref);
void CScr_ForceDeleteMethod(scr_entref_t entref);
void CScr_LinkToMethod(scr_entref_t entref);
void CScr_UnlinkMethod(scr_entref_t entref);

// The lowest free client-only entity, marked in use and numbered; null when all are in use.
centity_t *CG_AllocFakeEntity(int localClientNum);
// Makes a client-only entity a script model (type and drawing set-up).
void CG_SetupScriptModelEntity(int localClientNum, centity_t *cent);
