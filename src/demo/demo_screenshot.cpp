/*
 * Saves the picture held in the playback record: after the checks it may write a disk copy, then
 * it fills the file-level info, metadata and tags and hands them to the file share with two
 * callbacks. The success callback uses the same metadata and tags to write the summary, so they
 * must not change until the upload has reported back; another save in between overwrites them. The
 * outcome of the summary leads to one of the two closing functions.
 */
#include "demo/demo_screenshot.h"

#include <cstdio>

#include "demo/demo.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_stream.h"
#include "live/live_eventlog.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"

namespace {
const int DEMO_SCREENSHOT_EVENT_TYPE = 2;
const int DEMO_SCREENSHOT_EVENT_LOCATION = 2;

// What the stored screenshot's summary sends once the upload reports its id.
DemoFileInfo s_info;
LiveFileShareSearchTag s_tags[LIVE_FILESHARE_MAX_TAGS];
int s_tagCount;
uint8_t s_metadata[DEMO_METADATA_SIZE];

// The constant false lets a caller print its reason and leave in one statement.
bool Refuse(const char *text)
{
    Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s", text);
    return false;
}

// Unlike Refuse, this also runs the failure callback, for saves that stop while the upload is
// being prepared. The callback ignores its controller, so 0 will do.
bool FailUpload(const char *text)
{
    Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s", text);
    Demo_SaveScreenshotFailure(0);
    return false;
}

bool WriteToDisk(const DemoPlayback &p)
{
    // The 8 extra bytes leave room for ".jpeg" and the terminator, 6 in all, behind a full-length
    // name.
    char name[DEMO_FILE_NAME_SIZE + 8];
    std::snprintf(name, sizeof(name), "%s.jpeg", Demo_GetName());
    const int handle = Demo_OpenForWrite(name, true);
    if (!handle)
        return Refuse("ERROR: couldn't open jpg file for write.\n");
    Demo_FileWrite(p.screenshotBuffer, p.screenshotSize, handle);
    Demo_FileClose(handle);
    return true;
}
} // namespace

bool Demo_SaveScreenshot(int controller, int slot)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!Demo_IsPlaying() || !p)
        return Refuse("ERROR: Cannot save screenshot when we are not playing a demo.\n");
    // The size becomes the read length for both the disk write and the upload, so one beyond the
    // buffer's capacity is refused along with an empty picture.
    if (!p->screenshotBuffer || p->screenshotSize <= 0 || p->screenshotSize > DEMO_SCREENSHOT_BUFFER_SIZE)
        return Refuse("ERROR: Cannot save screenshot of size 0.\n");
    // A failed disk write ends the save before anything is uploaded.
    if (Dvar_GetBool(demo_usefilesystem) && !WriteToDisk(*p))
        return false;
    const int category =
        Com_SessionMode_IsZombiesGame() ? FILESHARE_CATEGORY_SCREENSHOT_ZM : FILESHARE_CATEGORY_SCREENSHOT_MP;
    // Worked on as a copy, so the file id set below does not change the info the playback side
    // returned.
    s_info = *Demo_GetScreenshotFileInfo();
    s_tagCount = 0;
    if (!Demo_AddUploadTags(category, s_tags, &s_tagCount, &s_info, controller))
        return FailUpload("Screenshot generated invalid tags. Bailing out.\n");
    // Must be set before the metadata is built from s_info.
    s_info.originalFileId = Demo_GetDownloadFileId();
    if (!Demo_SetFileShareMetadata(DEMO_METADATA_SIZE, s_metadata, &s_info, controller, 0, false))
        return FailUpload("Could not set meta data for screenshot being uploaded. Bailing out.\n");
    // Static, so the pointer in the request stays valid after this function returns; the next save
    // overwrites the text.
    static char s_fileName[32];
    std::snprintf(s_fileName, sizeof(s_fileName), "Screenshot_%d.jpg", slot);
    LiveStorageFileShareWriteRequest request = {};
    request.slot = slot;
    request.data = p->screenshotBuffer;
    request.dataSize = p->screenshotSize;
    request.fileName = s_fileName;
    request.category = category;
    request.metadata = s_metadata;
    request.metadataSize = DEMO_METADATA_SIZE;
    request.tags = s_tags;
    request.tagCount = s_tagCount;
    request.fileKind = DEMO_FILE_UPLOAD_MODE;
    request.onSuccess = Demo_SaveScreenshotSuccessful;
    request.onFailure = Demo_SaveScreenshotFailure;
    return LiveStorage_FileShare_WriteFile(controller, &request);
}

void Demo_SaveScreenshotSuccessful(int controller, uint64_t fileId)
{
    // The summary carries the thumbnail the capture kept with the picture.
    const DemoPlayback *p = Demo_GetPlayback();
    // The playback record may be gone by the time the upload reports back; the summary is then
    // written without a thumbnail.
    const int thumbnailSize = p ? p->screenshotThumbnailSize : 0;
    // True only when p is not null, since a missing record gives size 0; the reads through p below
    // rely on that.
    const bool hasThumbnail = thumbnailSize > 0 && thumbnailSize <= DEMO_THUMBNAIL_SIZE;
    const bool summaryWritten =
        Demo_WriteFileSummary(controller, fileId, hasThumbnail ? p->screenshotThumbnail : nullptr,
                              hasThumbnail ? thumbnailSize : 0, s_metadata, s_tags, s_tagCount);
    nbRecordEvent(controller, DEMO_SCREENSHOT_EVENT_TYPE, "JPG{id:%lld location:%d}", static_cast<long long>(fileId),
                  DEMO_SCREENSHOT_EVENT_LOCATION);
    Com_Printf(CON_CHANNEL_SYSTEM,
               "Demo_SaveScreenshotSuccessful() - Screenshot upload sucessful. fileID: %llu.. Now writing summary\n",
               static_cast<unsigned long long>(fileId));
    // The picture itself is already stored here, yet a summary that could not be written is still
    // reported as a failure.
    if (summaryWritten)
        Demo_SaveScreenshotSummarySuccess(controller);
    else
        Demo_SaveScreenshotFailure(controller);
}

void Demo_SaveScreenshotFailure(int controller)
{
    (void)controller;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo_SaveScreenshotFailure() - Screenshot upload failed.\n");
}

void Demo_SaveScreenshotSummarySuccess(int controller)
{
    LiveFileShare_ResetListings();
    Cbuf_AddText(controller, "userPublishNews TICKER_SCREENSHOTUPLOADED\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo_SaveScreenshotSummarySuccess() - Screenshot summary upload finished..\n");
}

void Demo_ClearScreenshot()
{
    // Zeroing the size is enough to make Demo_SaveScreenshot refuse; the buffer and the thumbnail
    // stay as they are.
    if (DemoPlayback *p = Demo_GetPlayback())
        p->screenshotSize = 0;
}
