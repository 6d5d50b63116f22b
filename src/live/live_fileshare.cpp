/*
 * Routes file-share transfers and queries through one table of optional function pointers, and
 * refuses them when the table or the needed entry is null. Whole-file transfers call the request's
 * success or failure callback before they return; streams return just the acceptance and leave the
 * callbacks to their task. Other functions fill metadata members by name through typed setters,
 * build and check tag lists, and mirror the running transfer into g_liveMenuState for the menus.
 * The table has to be set before a transfer can be accepted.
 */
#include "live/live_fileshare.h"

#include <cstring>
#include <ctime>

#include "ddl/ddl_runtime.h"
#include "live/live_menu_state.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

static const char *const FILESHARE_METADATA_DDL = "ddl_mp/fileshare_metadata.ddl";

static LiveControllerData s_controllerData[1];
// Borrowed, not copied: the table must stay alive for as long as it is set here.
static const LiveStorageTestFileShare *s_testFileShare;

const LiveControllerData *LiveWin_GetControllerData(int controller)
{
    ASSERT(controller == 0);
    // There is a single record, so the index does not follow the argument.
    return &s_controllerData[0];
}

// The count is both input and output. With maxTags 60 and a count of 59, the tag goes to tags[59]
// and the count becomes 60; the next call warns and changes neither.
void LiveFileShare_AddSearchTag(int tagType, int64_t value, int *count, LiveFileShareSearchTag *tags, int maxTags)
{
    if (*count >= maxTags) {
        Com_PrintWarning(CON_CHANNEL_LIVE, "LiveFileShare_AddSearchTag: too many search tags (%d)\n", maxTags);
        return;
    }
    tags[*count].tagType = tagType;
    tags[*count].value = value;
    ++*count;
}

int Live_GetGameTypeId(const char *gametype, const char *zmStartLocation)
{
    (void)gametype;
    (void)zmStartLocation;
    // The game-types table is an asset of the fast files; without it no game type has an id.
    return 0;
}

void LiveFileShare_ResetListings()
{
    // No list has been fetched from the file share, so there is nothing cached to forget.
}

bool LiveFileShare_SetMetadataMember(const ddlState_t *root, const char *member, uint8_t *buffer,
                                     LiveFileShareMetadataSetter set, const void *value)
{
    ddlState_t state;
    // The move to the named member comes first because the setter writes at the state it yields.
    // An unknown name and a refused value end in the same message.
    if (DDL_MoveToName(root, member, &state) && set(&state, buffer, value))
        return true;
    Com_PrintError(CON_CHANNEL_SYSTEM, "Could not set '%s' in the file share ddl.\n", member);
    return false;
}

// The setters take an untyped pointer so that they share one signature. Nothing checks the type:
// value must point at the type this setter reads, and must not be null.
bool LiveFileShare_MetadataBool(const ddlState_t *state, uint8_t *buffer, const void *value)
{
    return DDL_SetBool(state, *static_cast<const bool *>(value), buffer);
}

bool LiveFileShare_MetadataUInt(const ddlState_t *state, uint8_t *buffer, const void *value)
{
    return DDL_SetUInt(state, *static_cast<const uint32_t *>(value), buffer);
}

bool LiveFileShare_MetadataInt64(const ddlState_t *state, uint8_t *buffer, const void *value)
{
    return DDL_SetInt64(state, *static_cast<const int64_t *>(value), buffer);
}

bool LiveFileShare_MetadataString(const ddlState_t *state, uint8_t *buffer, const void *value)
{
    return DDL_SetString(state, static_cast<const char *>(value), buffer);
}

bool LiveFileShare_GetMetadataDDL(const ddlDef_t **ddlDef, ddlState_t *rootState)
{
    const ddlDef_t *def = DDL_FindDef(FILESHARE_METADATA_DDL);
    // Both outputs stay untouched when the definition is not found, so callers must test the
    // result before using them.
    if (!def)
        return false;
    *ddlDef = def;
    DDL_GetRootState(rootState, def);
    return true;
}

bool LiveStorage_FileShare_WriteFile(int controller, const LiveStorageFileShareWriteRequest *request)
{
    uint64_t fileId = 0;
    const bool accepted =
        s_testFileShare && s_testFileShare->write && s_testFileShare->write(controller, request, &fileId);
    // A request with readData is a stream. None of its callbacks is called here, even on a
    // refusal, so the caller must look at the result.
    if (request->readData)
        return accepted;
    if (accepted) {
        // A whole file is finished once the table accepts it, so the callback runs inside this
        // call, with the id the table wrote or 0 if it wrote none.
        if (request->onSuccess)
            request->onSuccess(controller, fileId);
        return true;
    }
    if (request->onFailure)
        request->onFailure(controller);
    return false;
}

bool LiveStorage_FileShare_ReadFile(int controller, const LiveStorageFileShareReadRequest *request)
{
    const bool accepted = s_testFileShare && s_testFileShare->read && s_testFileShare->read(controller, request);
    // onData marks a ranged download, as readData marks a stream upload: the acceptance is
    // returned and no callback runs here.
    if (request->onData)
        return accepted;
    if (accepted) {
        if (request->onSuccess)
            request->onSuccess(controller, request->fileId);
        return true;
    }
    if (request->onFailure)
        request->onFailure(controller);
    return false;
}

bool LiveStorage_FileShare_WriteSummary(int controller, const LiveStorageFileShareSummary *summary)
{
    return s_testFileShare && s_testFileShare->writeSummary && s_testFileShare->writeSummary(controller, summary);
}

bool LiveStorage_FileShare_GetMetadata(int controller, uint64_t fileId, LiveFileShareMetadataCallback callback)
{
    return s_testFileShare && s_testFileShare->getMetadata && s_testFileShare->getMetadata(controller, fileId, callback);
}

bool LiveStorage_GetPooledUploadFileId(int controller, uint64_t *fileId)
{
    *fileId = 0;
    // The id is cleared beforehand and tested afterwards, so an entry that reports success but
    // leaves 0 still counts as having no id yet.
    return s_testFileShare && s_testFileShare->uploadFileId && s_testFileShare->uploadFileId(controller, fileId) &&
           *fileId != 0;
}

bool LiveStorage_GetUploadStats(int controller, int *bytesUploaded, int *bytesPerSecond)
{
    *bytesUploaded = 0;
    *bytesPerSecond = 0;
    // Both numbers were set to 0 first, so they are defined even when no table answers.
    return s_testFileShare && s_testFileShare->uploadStats &&
           s_testFileShare->uploadStats(controller, bytesUploaded, bytesPerSecond);
}

bool LiveStorage_IsFileShareWriteRunning(int controller)
{
    // The second argument selects the direction: true asks about the upload, false about the
    // download. Without the entry nothing counts as running.
    return s_testFileShare && s_testFileShare->isRunning && s_testFileShare->isRunning(controller, true);
}

bool LiveStorage_IsFileShareReadRunning(int controller)
{
    return s_testFileShare && s_testFileShare->isRunning && s_testFileShare->isRunning(controller, false);
}

void LiveStorage_CancelFileShareTask(int controller)
{
    if (s_testFileShare && s_testFileShare->cancel)
        s_testFileShare->cancel(controller);
}

bool LiveFileShare_IsIdle(int controller)
{
    return !LiveStorage_IsFileShareWriteRunning(controller) && !LiveStorage_IsFileShareReadRunning(controller);
}

void LiveFileShare_UpdateControllerState(int controller)
{
    // The menus' state is kept for the first controller only.
    if (controller != 0)
        return;
    // The menu state keeps these pointers after the call, so the names must have static lifetime.
    // The running mark is compared by its text, not by its address.
    static const char *const WRITE_TASK = "LiveFileShareWriteFile";
    static const char *const READ_TASK = "LiveFileShareReadFile";
    const char *running = g_liveMenuState.runningTask;
    // Another kind of task keeps its mark; only the file share's transfers are refreshed here.
    if (running && std::strcmp(running, WRITE_TASK) != 0 && std::strcmp(running, READ_TASK) != 0)
        return;
    // The write is asked first and wins if both transfers run. With neither running, the mark is
    // cleared.
    if (LiveStorage_IsFileShareWriteRunning(controller))
        g_liveMenuState.runningTask = WRITE_TASK;
    else if (LiveStorage_IsFileShareReadRunning(controller))
        g_liveMenuState.runningTask = READ_TASK;
    else
        g_liveMenuState.runningTask = nullptr;
}

bool LiveFileShare_CheckTags(const LiveFileShareSearchTag *tags, int count)
{
    (void)tags;
    // The limit itself passes: 60 tags are accepted, 61 are refused. The tags' contents are not
    // examined.
    if (count > LIVE_FILESHARE_MAX_TAGS) {
        Com_PrintError(CON_CHANNEL_LIVE, "Tag sanity check failed. Too many tags.\n");
        return false;
    }
    return true;
}

uint32_t LiveStorage_GetUTCTime()
{
    // Seconds since 1970, narrowed to 32 unsigned bits.
    return static_cast<uint32_t>(time(nullptr));
}

void LiveStorage_SetTestFileShare(const LiveStorageTestFileShare *fileShare)
{
    s_testFileShare = fileShare;
}

void Live_ResetFileShare()
{
}

void Live_FreeFileShareMemory()
{
}

uint32_t fileShareDownloadInterceptor::handleDownload(const void *data, uint32_t size)
{
    // Without a callback, 0 is returned and the data is not looked at.
    return m_callback ? m_callback(data, size, m_userData) : 0;
}

int32_t fileShareUploadInterceptor::handleUpload(void *buffer, uint32_t size, uint32_t offset)
{
    // A missing callback gives -1 here, unlike the download's 0, so it cannot be taken for an
    // upload of zero bytes.
    return m_callback ? m_callback(buffer, size, offset, m_userData) : -1;
}
