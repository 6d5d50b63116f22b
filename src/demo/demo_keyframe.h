#pragma once
// Keyframes and seeking. A film holds delta-coded snapshots, so playback cannot start in the
// middle of one: every demo_keyframerate seconds of film time it keeps a full snapshot of the
// current state (with the whole config-string table) in a ring, with where its block starts in
// the file and where the reader stood. A jump seeks the file to that block, puts the reader back,
// parses the full snapshot as the next server message and resets the client's world. Seeking
// forward only reaches keyframes already taken. Two restore points work the same way.

#include <cstdint>

struct DemoKeyframe;

bool Demo_ShouldGenerateKeyframe(int time, int localClientNum);
// Builds the pending keyframe message from the client's newest snapshot.
void Demo_GenerateKeyframe(int localClientNum);
bool Demo_IsKeyframePending();
// Copies the pending message into the ring (after the message that triggered it is parsed).
void Demo_StoreKeyframe(int localClientNum);
// The film time of a ring entry; -1 when invalid or not playing.
int Demo_GetKeyframeTime(int index);

// targetTime -1: one step from now; 0 (back only): the start. An index, or -1 for none.
int Demo_FindForwardKeyframe(int localClientNum, int targetTime);
int Demo_FindBackKeyframe(int localClientNum, int targetTime);
void Demo_ProcessKeyFrameJump(int keyframeIndex, int localClientNum);
// The theater's jumps: forward or back to a server time, and to the film's start.
void Demo_JumpForward(int serverTime);
void Demo_JumpBack(int serverTime);
void Demo_JumpToStart();

// Restore points (slot 0 or 1).
void Demo_GenerateRestorePoint(int localClientNum, int slot);
void Demo_RestoreFromRestorePoint(int localClientNum, int slot);

void Demo_ResetWorld(int localClientNum, int serverTime);
void Demo_ResetClientTimes(int localClientNum, int serverTime);
void Demo_SetProcessedSnapshotNum(int localClientNum, int num);
// No keyframe taken yet (a film starts).
void Demo_ResetKeyframeTime();

// What restore points and dolly-camera markers share with keyframes: the entry's fields taken
// from where the reader stands (with its message, behind every clip command when asked for,
// written byte-aligned into out, of capacity bytes), and the jump back to one (the file seeked to
// its block, the reader put back, the clip commands in front processed, live for a keyframe, and
// its message parsed as the next server message). False when the message does not fit or the
// entry is not valid.
bool Demo_CaptureFullSnapshot(int localClientNum, uint8_t *out, int capacity, DemoKeyframe *entry, bool clipCommands);
bool Demo_ParseKeyframeAt(int localClientNum, const DemoKeyframe &entry, const uint8_t *message, bool live);
// After a restore: the client's times and snapshot numbers, its world, sounds and one time update.
void Demo_ResetClientAfterRestore(int localClientNum);
