// The emblem editor's traffic: the upload to the file share, the cache of downloaded emblems and
// the continuous input that turns held keys or the gamepad into edit commands.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "client/cl_keyevents.h"
#include "ddl/ddl_runtime.h"
#include "live/live_base.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_menus.h"
#include "universal/q_shared.h"
#include "win32/win_gamepad.h"

namespace {

// Sends the edited emblem to the file share, keeps downloaded emblems in a small cache and turns
// held input into edit commands. An upload fills tags, metadata and file name in g_emblemEditor,
// snapshots the emblem and hands over one request, whose outcome comes back through two callbacks.
// Downloaded bytes enter the cache once their layers pass the checks, and use stamps decide which
// entry is replaced. The input part expects one call per frame, scales its steps by the frame time
// and edits through console commands.
enum : int {
    TAG_CATEGORY = 3,
    TAG_ZOMBIES = 13,
    TAG_USER = 15,
};

// The request points at this copy rather than at the emblem being edited, so later edits cannot
// change the bytes of a pending write. One buffer serves one upload at a time.
Emblem s_uploadBuffer;

void OnUploadSuccess(int controller, uint64_t fileId)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Emblem successfully uploaded for controller %d. New file ID: %" PRIu64 ".\n",
               controller, fileId);
    g_emblemEditor.uploadedFileId = fileId;
    LiveFileShare_ResetListings();
    // The flag was stored by UI_EmblemUploadToSlot when the upload began, since the callback
    // receives just a controller and a file ID.
    if (g_emblemEditor.league)
        Cbuf_AddText(controller, "leagueRefresh\n");
}

void OnUploadFailure(int controller)
{
    Com_PrintError(CON_CHANNEL_ERROR, "Emblem upload error for controller %d.\n", controller);
}

// The file-share metadata of the upload; false after the member's message.
bool WriteMetadata(int controller, uint64_t userId)
{
    const ddlDef_t *def = nullptr;
    ddlState_t root;
    if (!LiveFileShare_GetMetadataDDL(&def, &root))
        return false;
    uint8_t *buffer = g_emblemEditor.metadata;
    // Name and description are written only when present, so without the clearing an earlier
    // upload's texts would be sent again.
    std::memset(buffer, 0, EMBLEM_METADATA_SIZE);
    const bool pooled = false;
    const LiveControllerData *data = LiveWin_GetControllerData(controller);
    const char *author = data ? data->gamertag : "";
    const int64_t xuid = static_cast<int64_t>(userId);
    const uint32_t createTime = LiveStorage_GetUTCTime();
    const bool modified = true;
    if (!LiveFileShare_SetMetadataMember(&root, "isPooled", buffer, LiveFileShare_MetadataBool, &pooled) ||
        !LiveFileShare_SetMetadataMember(&root, "authorName", buffer, LiveFileShare_MetadataString, author) ||
        !LiveFileShare_SetMetadataMember(&root, "authorXuid", buffer, LiveFileShare_MetadataInt64, &xuid) ||
        !LiveFileShare_SetMetadataMember(&root, "createTime", buffer, LiveFileShare_MetadataUInt, &createTime))
        return false;
    if (g_emblemEditor.name[0] &&
        (!LiveFileShare_SetMetadataMember(&root, "name", buffer, LiveFileShare_MetadataString, g_emblemEditor.name) ||
         !LiveFileShare_SetMetadataMember(&root, "isModifiedName", buffer, LiveFileShare_MetadataBool, &modified)))
        return false;
    if (g_emblemEditor.description[0] &&
        (!LiveFileShare_SetMetadataMember(&root, "description", buffer, LiveFileShare_MetadataString,
                                          g_emblemEditor.description) ||
         !LiveFileShare_SetMetadataMember(&root, "isModifiedDescription", buffer, LiveFileShare_MetadataBool,
                                          &modified)))
        return false;
    return true;
}

// A downloaded layer made fit for the editor; false when it cannot be.
bool CheckLayer(EmblemLayer *layer)
{
    if (!UI_EmblemIsIconAllowed(layer->icon))
        return false;
    // The float fields as one table of 4 + 2 + 2 + 1 = 9 values; counts must keep the order of
    // values.
    const float *values[] = {layer->colour, layer->position, layer->scale, &layer->rotation};
    const int counts[] = {4, 2, 2, 1};
    for (int v = 0; v < 4; ++v) {
        for (int i = 0; i < counts[v]; ++i) {
            // Tested before UI_EmblemClampLayer, because a NaN fails ordinary comparisons and
            // could slip through a clamp.
            if (!std::isfinite(values[v][i]))
                return false;
        }
    }
    layer->outline = layer->outline ? 1 : 0;
    layer->flip = layer->flip ? 1 : 0;
    UI_EmblemClampLayer(layer);
    return true;
}

EmblemCacheEntry *FindEntry(uint64_t fileId)
{
    // A lastUse of 0 marks a free entry, so whatever ID an unused entry holds is no match.
    for (EmblemCacheEntry &entry : g_emblemEditor.cache) {
        if (entry.lastUse && entry.fileId == fileId)
            return &entry;
    }
    return nullptr;
}

void IssueCommand(int localClientNum, const char *text)
{
    Cbuf_ExecuteBuffer(text, localClientNum, Com_LocalClient_GetControllerIndex(localClientNum), nullptr);
}

// A pair of repeat flags: the set one issues its command and clears the other; neither clears both.
void RepeatPair(int localClientNum, EmblemRepeat first, const char *firstText, EmblemRepeat second,
                const char *secondText)
{
    bool *repeat = g_emblemEditor.repeat;
    // The first flag wins when both are set: with down and up held, the layer moves down and the
    // up flag is dropped until something sets it again.
    if (repeat[first]) {
        IssueCommand(localClientNum, firstText);
        repeat[second] = false;
    } else if (repeat[second]) {
        IssueCommand(localClientNum, secondText);
        repeat[first] = false;
    } else {
        repeat[first] = repeat[second] = false;
    }
}

void RepeatInput(int localClientNum, float t)
{
    // The factors are speeds per second and t is the frame time: at 60 fps a move step is 0.4 /
    // 60, about 0.0067, which adds up to 0.4 in a second at other frame rates too.
    RepeatPair(localClientNum, EMBLEM_REPEAT_MOVE_DOWN, va("emblemMove 0 %f\n", 0.4f * t), EMBLEM_REPEAT_MOVE_UP,
               va("emblemMove 0 %f\n", -0.4f * t));
    RepeatPair(localClientNum, EMBLEM_REPEAT_MOVE_RIGHT, va("emblemMove %f 0\n", 0.4f * t), EMBLEM_REPEAT_MOVE_LEFT,
               va("emblemMove %f 0\n", -0.4f * t));
    RepeatPair(localClientNum, EMBLEM_REPEAT_SCALE_UP, va("emblemScale %f %f\n", 0.8f * t, 0.8f * t),
               EMBLEM_REPEAT_SCALE_DOWN, va("emblemScale %f %f\n", -0.8f * t, -0.8f * t));
    RepeatPair(localClientNum, EMBLEM_REPEAT_ROTATE_LEFT, va("emblemRotate -%f\n", 72.0f * t),
               EMBLEM_REPEAT_ROTATE_RIGHT, va("emblemRotate %f\n", 72.0f * t));
}

void IssueIfMoving(int localClientNum, const char *format, float value)
{
    // The cutoff keeps a resting stick from issuing a command each frame.
    if (std::fabs(value) > 0.001f)
        IssueCommand(localClientNum, va(format, value));
}

void GamepadInput(int localClientNum, float t)
{
    const float lx = GPad_GetStick(0, GPAD_LX), ly = GPad_GetStick(0, GPAD_LY);
    const float rx = GPad_GetStick(0, GPAD_RX), ry = GPad_GetStick(0, GPAD_RY);
    // The curve is applied to the length of the stick vector and then multiplies both axes, which
    // keeps the direction. For lx 0.6 and ly 0.8 the length is 1 and the curve 1.1, so at 60 fps x
    // moves by 1.1 * 0.6 / 60 * 0.5 = 0.0055.
    const float left = UI_EmblemInputCurve(std::hypot(lx, ly));
    IssueIfMoving(localClientNum, "emblemMove %f 0\n", left * lx * t * 0.5f);
    IssueIfMoving(localClientNum, "emblemMove 0 %f\n", left * ly * t * -0.5f);
    const float right = UI_EmblemInputCurve(std::hypot(rx, ry));
    // Scale mode sizes the two axes separately; otherwise the stick's x drives both by the same
    // step.
    if (g_emblemEditor.scaleMode) {
        IssueIfMoving(localClientNum, "emblemScale %f 0\n", right * rx * t);
        IssueIfMoving(localClientNum, "emblemScale 0 %f\n", right * ry * t);
    } else if (std::fabs(right * rx * t) > 0.001f) {
        IssueCommand(localClientNum, va("emblemScale %f %f\n", right * rx * t, right * rx * t));
    }
    const float l = GPad_GetButton(0, GPAD_L_TRIG), r = GPad_GetButton(0, GPAD_R_TRIG);
    IssueIfMoving(localClientNum, "emblemRotate -%f\n", UI_EmblemInputCurve(l) * l * t * 90.0f);
    IssueIfMoving(localClientNum, "emblemRotate %f\n", UI_EmblemInputCurve(r) * r * t * 90.0f);
}

} // namespace

void UI_EmblemUploadToSlot(int slot, bool league)
{
    const int controller = 0;
    g_emblemEditor.league = league;
    // The tag calls append at this count, so it restarts from zero for each upload.
    g_emblemEditor.tagCount = 0;
    const uint64_t userId = Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
    LiveFileShare_AddSearchTag(TAG_CATEGORY, EMBLEM_FILESHARE_CATEGORY, &g_emblemEditor.tagCount, g_emblemEditor.tags,
                               EMBLEM_MAX_TAGS);
    LiveFileShare_AddSearchTag(TAG_ZOMBIES, Com_SessionMode_IsZombiesGame() ? 1 : 0, &g_emblemEditor.tagCount,
                               g_emblemEditor.tags, EMBLEM_MAX_TAGS);
    LiveFileShare_AddSearchTag(TAG_USER, static_cast<int64_t>(userId), &g_emblemEditor.tagCount, g_emblemEditor.tags,
                               EMBLEM_MAX_TAGS);
    if (!WriteMetadata(controller, userId)) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Could not set emblem metadata.\n");
        return;
    }
    I_snprintf(g_emblemEditor.fileName, sizeof(g_emblemEditor.fileName), "Emblem_%d", slot);
    s_uploadBuffer = g_emblemEditor.emblem;
    LiveStorageFileShareWriteRequest request = {};
    request.slot = slot;
    request.data = reinterpret_cast<const uint8_t *>(&s_uploadBuffer);
    request.dataSize = sizeof(s_uploadBuffer);
    request.fileName = g_emblemEditor.fileName;
    request.category = EMBLEM_FILESHARE_CATEGORY;
    request.metadata = g_emblemEditor.metadata;
    request.metadataSize = EMBLEM_METADATA_SIZE;
    request.tags = g_emblemEditor.tags;
    request.tagCount = g_emblemEditor.tagCount;
    request.onSuccess = OnUploadSuccess;
    request.onFailure = OnUploadFailure;
    if (!LiveStorage_FileShare_WriteFile(controller, &request))
        OnUploadFailure(controller);
}

bool UI_EmblemCacheStore(uint64_t fileId, const uint8_t *data, int size)
{
    if (!data || size != static_cast<int>(sizeof(Emblem)))
        return false;
    // Checked and clamped in a local copy, so one rejected layer leaves the cache as it was.
    Emblem emblem;
    std::memcpy(&emblem, data, sizeof(emblem));
    for (EmblemLayer &layer : emblem.layers) {
        if (!CheckLayer(&layer))
            return false;
    }
    EmblemCacheEntry *slot = FindEntry(fileId);
    if (!slot) {
        // The entry used longest ago (a free one first) takes it.
        slot = &g_emblemEditor.cache[0];
        // With lastUse values 5, 0, 3 the second entry is taken, with 5, 7, 3 the third.
        for (EmblemCacheEntry &entry : g_emblemEditor.cache) {
            if (entry.lastUse < slot->lastUse)
                slot = &entry;
        }
    }
    slot->fileId = fileId;
    slot->lastUse = ++g_emblemEditor.cacheClock;
    slot->emblem = emblem;
    return true;
}

const Emblem *UI_EmblemCacheFind(uint64_t fileId)
{
    EmblemCacheEntry *entry = FindEntry(fileId);
    if (!entry)
        return nullptr;
    // A lookup counts as a use and postpones replacement. The returned pointer leads into the
    // cache, where a later UI_EmblemCacheStore may overwrite the entry.
    entry->lastUse = ++g_emblemEditor.cacheClock;
    return &entry->emblem;
}

float UI_EmblemInputCurve(float magnitude)
{
    // Dead zone below 0.2, a slow constant 0.1 up to 0.5, then a ramp that starts at (0.5 - 0.45)
    // * 2 = 0.1, so there is no jump, and reaches 1.1 at full deflection.
    return magnitude < 0.2f ? 0.0f : (magnitude < 0.5f ? 0.1f : (magnitude - 0.45f) * 2.0f);
}

void UI_EmblemUpdateInput(int localClientNum)
{
    if (!Key_IsCatcherActive(localClientNum, EMBLEM_KEYCATCH))
        return;
    const float fps = UI_GetContext(localClientNum)->fps;
    // Before a frame rate is known the step is zero instead of a division by zero.
    const float t = fps > 0.0f ? 1.0f / fps : 0.0f;
    if (!GPad_IsActive(localClientNum))
        RepeatInput(localClientNum, t);
    else if (localClientNum == 0)
        GamepadInput(localClientNum, t);
}
