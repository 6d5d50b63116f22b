#pragma once
// Looping sounds live only while asked for again every frame: the client game's entity loops,
// and the level's static loops and lines in two emitter tables the worker re-issues itself.
// Once a frame the looping pass fades out every looping voice nobody asked for. Sound worker only.
#include <cstdint>

struct SndAliasList;
struct SndBankAsset;
struct SndLoop;

enum : int {
    SND_LOOP_EMITTER_COUNT = 384,
    SND_LINE_EMITTER_COUNT = 128,
    SND_FRONTEND_ENT = 4094,
};
// Each emitter plays on a stationary handle of its own so its voice can be found again.
constexpr uint32_t SND_FRONTEND_MUSIC_HANDLE = 0x80FFEu;

struct SndLoopEmitter {
    uint32_t aliasId; // 0: free
    float origin[3];
    SndAliasList *aliasList; // resolved on the first pass
    float aliasDistanceSq;
};
static_assert(sizeof(SndLoopEmitter) == 24);

struct SndLineEmitter {
    uint32_t aliasId; // 0: free
    float origin0[3];
    float origin1[3];
    SndAliasList *aliasList;
    float aliasDistanceSq;
};
static_assert(sizeof(SndLineEmitter) == 36);

uint32_t SND_LoopEmitterHandle(int index);
uint32_t SND_LineEmitterHandle(int index);
void SNDL_PlayLoopAt(uint32_t aliasId, const float origin[3]);
void SNDL_StopLoopAt(uint32_t aliasId, const float origin[3]);
void SNDL_PlayLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3]);
void SNDL_StopLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3]);
void SND_UpdateEmitters();
void SNDL_UpdateLoopingSounds();
void SNDL_PlayLoops(int count, const SndLoop *loops);
void SNDL_SetLoopState(uint32_t entHandle, uint32_t aliasId, float attenuation, float attenuationRate, float pitch,
                       float pitchRate);
void SNDL_SetFrontendMusic(uint32_t aliasId);
// Both emitter tables emptied (game reset).
void SND_ClearEmitters();
// Before a bank goes: emitters forget the lists they resolved in it and resolve again on their
// next pass.
void SND_ForgetEmitterAliasLists(const SndBankAsset *bank);
