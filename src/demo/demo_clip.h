#pragma once
// Clips and segments. While a film plays the viewer records segments of it into the clip record
// buffer (compressed blocks behind the clip's own header and gamestate), each with the viewer's
// camera, speed and pause as clip commands; segments are saved or discarded, reordered, deleted,
// given a transition, previewed, merged and the clip uploaded as "%s_c.demo". A clip file plays
// the same commands back. Up to 20 segments; the buffer holds 1 MiB.
#include <cstdint>

struct msg_t;
struct DemoPlayback;

// Clip command bytes, each behind a message of type 2.
enum demoClipCommand_t : int32_t {
    DEMO_CLIP_CMD_SET_CLIENT = 0,
    DEMO_CLIP_CMD_SET_TIMESCALE = 1,
    DEMO_CLIP_CMD_SET_FOV = 2,
    DEMO_CLIP_CMD_SET_CAMERA_MODE = 3,
    DEMO_CLIP_CMD_SET_CAMERA_ORIGIN = 4,
    DEMO_CLIP_CMD_SET_CAMERA_ANGLES = 5,
    DEMO_CLIP_CMD_SET_CAMERA_TRANSFORM = 6,
    DEMO_CLIP_CMD_SET_CAMERA_OFFSET_ENTITY = 7,
    DEMO_CLIP_CMD_HIDE_GAME_HUD = 8,
    DEMO_CLIP_CMD_RESET_SNAPSHOT_DATA = 9,
    DEMO_CLIP_CMD_SET_PAUSED_STATE = 10,
    DEMO_CLIP_CMD_TRANSITION = 11,
    DEMO_CLIP_CMD_END_OF_FRAME = 12,
    DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY = 13,
};

enum : int32_t {
    DEMO_CLIP_START_LIMIT = 0xF0000,
    DEMO_CLIP_RECORD_LIMIT = 0xEFFFF,
    DEMO_CLIP_BLOCK_CUT = 60415,
    DEMO_CLIP_MIN_UPLOAD_DURATION = 999,
};

// The playback record's clip fields at their start values over the two buffers.
void Demo_InitClipRecord(DemoPlayback &p, uint8_t *recordBuffer, uint8_t *mergeBuffer);

// Recording.
bool Demo_CanStartClipRecord(int localClientNum);
bool Demo_StartClipRecord(int localClientNum);
void Demo_StopClipRecord(int localClientNum);
void Demo_WriteClipFrame(int localClientNum);
bool Demo_IsClipRecording();
// The clip timeline moves by the frame's msec while a segment records (paused or not) and while a
// clip file plays and is not paused or completed.
void Demo_AdvanceClipTime(int msec);
int Demo_GetClipTime();
int Demo_GetSegmentCount();
bool Demo_IsClipPreviewRunning();
int Demo_GetClipState();

// Clip commands: written against the last written values (all with the force flag), read back
// with every value checked (a bad one raises "EXE_ERR_INVALID_DEMO_FILE").
void Demo_WriteClipCommands(int localClientNum, msg_t *msg, bool commit);
void Demo_FlushAndWriteClipCommands(msg_t *msg, int localClientNum, bool commit);
int Demo_ReadClipCommand(int localClientNum, msg_t *msg, bool live);

// Blocks of the clip record buffer.
void Demo_BeginClipRecordMsg(int localClientNum, bool firstSegment);
// Compresses size bytes into a block at the end of the clip record buffer; false when it does not
// fit (nothing appended).
bool Demo_AppendClipBlock(int localClientNum, const uint8_t *data, int size, bool upload);
void Demo_WriteClipGamestate(int localClientNum);
void Demo_WriteClipFirstFrame(int localClientNum);
// The block that plays a transition between two segments; 0 when it does not fit.
int Demo_BuildTransitionBlock(int transition, uint8_t *buffer, int capacity);

// Segments.
void Demo_SaveSegment(bool discard);
void Demo_MoveSegment(int from, int to);
void Demo_DeleteSegment(int index);
void Demo_DeleteClip();
void Demo_SetSegmentTransition(int index, int transition);
void Demo_MergeSegments();
void Demo_PreviewClip();
void Demo_PreviewSegment(int index);
void Demo_StartClipPreview(int localClientNum, int segmentIndex);
void Demo_EndClipPreview(int localClientNum);
void Demo_RequestPreviewStop();
void Demo_SaveAndUploadClip(int slot);
int Demo_GetTotalClipDuration();
bool Demo_HasModifiedSegments();
void Demo_CollectTaggedPlayers();

// The next block of a preview from the clip record buffer into demo.msg; false when the preview
// ended there.
bool Demo_ReadNextClipPreviewBlock(int localClientNum);

// The clip upload as the content server takes it: opening blocks, each segment with the
// transition block behind all but the last, the end block, the footer and the trailer.
bool Demo_UploadClip(int controller, int slot);
int Demo_ReadClipUploadData(uint8_t *out, int maxBytes, bool continuing);
