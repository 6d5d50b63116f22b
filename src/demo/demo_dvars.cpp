// The demo dvars: one registration row a line, in registration order.
#include "demo/demo_dvars.h"

#include <cfloat>
#include <climits>
#include <cstdint>

#include "game/g_dvar_rows.h"
#include "qcommon/com_sessionmode.h"

// Defines the global handles of the demo system's settings and fills them through tables that pair
// a name, type, default, domain, flags and help text with the address of one handle.
// Demo_RegisterDvars reads the session mode once and hands the tables over in three groups:
// general recording, streaming, then playback. The handles are zero-initialised globals, so they
// are null until their group has been registered. Some defaults depend on the zombies mode, and
// one domain depends on a dvar registered just before it, so both are settled while the tables are
// being built.
const dvar_t *demo_enabled;
const dvar_t *demo_recordPrivateMatch;
// In megabytes: 20 in zombies, 10 in other modes, and not below 0.1.
const dvar_t *demo_filesizeLimit;
const dvar_t *demo_recordStaticEntityPositions;
// The domain 0 to 131071 (0x1FFFF) covers exactly the low 17 bits, so a debug flag on bit 17 or
// higher needs a wider domain in its row. Demo_DebugMask is the read that also works before
// registration.
const dvar_t *demo_debug;
// An interval in milliseconds, so a larger value records less often: the default 100 gives ten
// super snapshots a second, and the minimum 50 gives twenty.
const dvar_t *demo_recordingrate;
// In seconds, unlike demo_recordingrate, which is in milliseconds. At both defaults a keyframe
// interval spans 10000 / 100 = 100 recording intervals. The minimum of 1 keeps the interval from
// being zero.
const dvar_t *demo_keyframerate;
const dvar_t *demo_save_smp;
// A 64-bit mask, hence the INT64 type. The default -1 has all 64 bits set, so every playlist the
// mask can express is selected until someone narrows it.
const dvar_t *demo_matchRecordEventOnPlaylists;
const dvar_t *demo_extraNetworkProfileData;
const dvar_t *demo_enableClipRecordEvent;
// The four limits from here on form a lower and an upper pair for packets and bytes. At the
// defaults the floor is 2048 bytes over 2 packets, or 1024 each, and the ceiling 7168 bytes over
// 10 packets, or about 717 each. Each row checks only its own value against 0 to INT_MAX, so a
// change to one limit should be weighed against its partner.
const dvar_t *demo_packetsPerSecondMin;
const dvar_t *demo_bytesPerSecondMin;
const dvar_t *demo_packetsPerSecondMax;
const dvar_t *demo_bytesPerSecondMax;
// Called a percentage, but stored as a fraction from 0.0 to 1.0: the default 0.9 means 90 percent.
// The in-game counterpart and demo_svBandwidthLimitThrottleMaxBytesPercent use the same scale, so
// code reading them multiplies without dividing by 100.
const dvar_t *demo_inLobbyThrottleBandwitdhPercent;
const dvar_t *demo_inGameThrottleBandwitdhPercent;
const dvar_t *demo_streamingAdjustmentFactor;
const dvar_t *demo_enableSvBandwidthLimitThrottle;
const dvar_t *demo_svBandwidthLimitThrottleMaxBytesPercent;
// In milliseconds: the default lets the stream callback be starved for at most 10 seconds.
const dvar_t *demo_svBandwidthLimitThrottleTimeout;
// The default is 60000 in zombies, where a paused game can leave the upload with nothing to send,
// and 0 elsewhere, which turns the keep-alive off.
const dvar_t *demo_streamUploadKeepAliveFrequency;
const dvar_t *demo_streamingSendSocketBuffSizeForRecording;
const dvar_t *demo_streamingSendSocketBuffSizeForOtherUploads;
const dvar_t *demo_useCinematicsBuffer;
const dvar_t *demo_downloadStreamThrottleTime;
// In milliseconds, and to be read together with demo_downloadStreamMaxRetryAttemps: 8 attempts
// with a full 3000 ms wait before each add up to 24 seconds of waiting, not counting the requests
// themselves.
const dvar_t *demo_downloadStreamRetryWaitTime;
const dvar_t *demo_downloadStreamMaxRetryAttemps;
const dvar_t *demo_downloadStreamDataBlockThrottleTime;
const dvar_t *demo_downloadStreamDataBlockRequestSize;
const dvar_t *demo_errortitle;
const dvar_t *demo_errormessage;
const dvar_t *demo_client;
const dvar_t *demo_pause;
const dvar_t *demo_pauseOnNextSnapshot;
// Also supplies the upper bound of demo_dollycamMarkerTimeScaleValue, so its row has to stay in
// the table that is registered first.
const dvar_t *demo_maxTimeScale;
const dvar_t *demo_bookmarkEventThresholdTime;
const dvar_t *demo_selectedSegmentIndex;
const dvar_t *demo_enableDollyCam;
const dvar_t *demo_refreshDollyCamFxEveryFrame;
const dvar_t *demo_dollycamHighlightThreshholdDistance;
const dvar_t *demo_dollycamTrackWidth;
// Its default of 400 equals that of demo_dollycamMarkerInformationFarDist. At these values marker
// text reaches its smallest scale at the same distance where it stops being drawn; raising only
// this one keeps the text visible farther out at that smallest scale.
const dvar_t *demo_dollycamMarkerInformationThreshholdDistance;
const dvar_t *demo_dollycamMarkerInformationNearDist;
const dvar_t *demo_dollycamMarkerInformationFarDist;
const dvar_t *demo_dollycamMarkerInformationFarScale;
const dvar_t *demo_dollycamMarkerTimeScaleMode;
const dvar_t *demo_dollycamMarkerTimeScaleValue;
// For this and demo_desiredclient the default -1 is the lowest value allowed and lies outside the
// real times and client numbers, which leaves 0 usable as a genuine request.
const dvar_t *demo_desiredtime;
const dvar_t *demo_desiredclient;
const dvar_t *demo_playbackClientXUID;
const dvar_t *demo_freeCameraShowLockableObjectsAlways;
const dvar_t *demo_freeCameraLockOnHighlightThreshholdDistance;
// The domain runs from -800 to 200 and the default is -100, so code using this radius has to cope
// with negative values and with zero.
const dvar_t *demo_freeCameraLockOnOrbitRadius;
const dvar_t *demo_highlightReelPlayerFilter;
const dvar_t *demo_highlightReelTransitionFilter;
const dvar_t *demo_highlightReelStylesFilter;
// The default 20 is also the maximum, so this setting can only shorten a reel, down to one
// segment.
const dvar_t *demo_highlightReelNumberOfSegments;
const dvar_t *demo_highlightReelMinimumStarsFilter;
const dvar_t *demo_highlightReelGameResultFilter;
const dvar_t *demoRenderDuration;
// Width and height default to the top of their domains, 1280 by 720, so a render can be made
// smaller but not larger. Zero is accepted by both domains.
const dvar_t *demoRenderSizeX;
const dvar_t *demoRenderSizeY;

namespace {
using namespace dvar_rows;

constexpr uint32_t CONFIG = DVAR_CONFIG;
constexpr uint32_t READ_ONLY = DVAR_READ_ONLY;
constexpr uint32_t NONE = 0;
// Spans the whole 64-bit range, so any bit pattern is accepted, including negative numbers, which
// a mask using bit 63 turns into.
constexpr DvarLimits ANY_INT64 = {.integer64 = {INT64_MIN, INT64_MAX}};

// Fills the integer64 member, the one that matches a DVAR_TYPE_INT64 row. Using the 32-bit Int
// builder for such a row would set a default of the wrong width.
constexpr DvarValue Int64(int64_t value)
{
    return {.integer64 = value};
}

void RegisterGeneralDvars(bool zombies)
{
    // Built on each call rather than kept static, because some defaults come from the zombies
    // argument; a static table would keep the mode of the first call.
    const EngineDvarRow rows[] = {
        {"demo_enabled", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Used to turn the system on/off.", &demo_enabled},
        {"demo_recordPrivateMatch", DVAR_TYPE_BOOL, Bool(zombies), NO_DOMAIN, NONE, "Used to turn the private match recording on/off.", &demo_recordPrivateMatch},
        {"demo_filesizeLimit", DVAR_TYPE_FLOAT, Float(zombies ? 20.0f : 10.0f), FloatRange(0.1f, FLT_MAX), CONFIG, "The maximum filesize (in MB) of the demos which we support.", &demo_filesizeLimit},
        {"demo_recordStaticEntityPositions", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, NONE, "Experimentation with evaluating the trajectory of entities and writing them as a static position, as opposed to letting the client to evaluate.", &demo_recordStaticEntityPositions},
        {"demo_debug", DVAR_TYPE_INT, Int(0), IntRange(0, 131071), NONE, "Debug info for the Server Snapshot Demo system", &demo_debug},
        {"demo_recordingrate", DVAR_TYPE_INT, Int(100), IntRange(50, INT_MAX), CONFIG, "Used to tweak the rate(in msec) at which we write a super snapshot", &demo_recordingrate},
        {"demo_keyframerate", DVAR_TYPE_INT, Int(10), IntRange(1, INT_MAX), NONE, "Used to specify the rate(in sec) at which we generate a keyframe during playback.", &demo_keyframerate},
        {"demo_save_smp", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CONFIG, "Used to toggle threaded save for the demo system.", &demo_save_smp},
        {"demo_matchRecordEventOnPlaylists", DVAR_TYPE_INT64, Int64(-1), ANY_INT64, CONFIG, "Bit Mask of playlist IDs on which to do a recordEvent upon match completion.", &demo_matchRecordEventOnPlaylists},
        {"demo_extraNetworkProfileData", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, CONFIG, "Enables recording extra profile data into demo snapshots.", &demo_extraNetworkProfileData},
        {"demo_enableClipRecordEvent", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Enables recording of events for clips.", &demo_enableClipRecordEvent},
    };
    // No row count is passed, so a new setting needs only its handle and its row.
    RegisterRows(rows);
}

void RegisterStreamingDvars(bool zombies)
{
    const EngineDvarRow rows[] = {
        {"demo_packetsPerSecondMin", DVAR_TYPE_INT, Int(2), IntRange(0, INT_MAX), CONFIG, "Min amount of packets to send per second before throttling.", &demo_packetsPerSecondMin},
        {"demo_bytesPerSecondMin", DVAR_TYPE_INT, Int(2048), IntRange(0, INT_MAX), CONFIG, "Min amount of bytes to send per second before throttling.", &demo_bytesPerSecondMin},
        {"demo_packetsPerSecondMax", DVAR_TYPE_INT, Int(10), IntRange(0, INT_MAX), CONFIG, "Max amount of packets to send per second before throttling.", &demo_packetsPerSecondMax},
        {"demo_bytesPerSecondMax", DVAR_TYPE_INT, Int(7168), IntRange(0, INT_MAX), CONFIG, "Max amount of bytes to send per second before throttling.", &demo_bytesPerSecondMax},
        {"demo_inLobbyThrottleBandwitdhPercent", DVAR_TYPE_FLOAT, Float(0.9f), FloatRange(0.0f, 1.0f), CONFIG, "Bandwidth percent to be released when we are not going to throttle in the lobby.", &demo_inLobbyThrottleBandwitdhPercent},
        {"demo_inGameThrottleBandwitdhPercent", DVAR_TYPE_FLOAT, Float(0.5f), FloatRange(0.0f, 1.0f), CONFIG, "Bandwidth percent to be released when we are not going to throttle inside the game.", &demo_inGameThrottleBandwitdhPercent},
        {"demo_streamingAdjustmentFactor", DVAR_TYPE_FLOAT, Float(0.2f), FloatRange(0.0f, 1.0f), CONFIG, "The adjustment factor for howScrewedAreWe in the streaming.", &demo_streamingAdjustmentFactor},
        {"demo_enableSvBandwidthLimitThrottle", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Used to enable the server bandwidth based throttling system.", &demo_enableSvBandwidthLimitThrottle},
        {"demo_svBandwidthLimitThrottleMaxBytesPercent", DVAR_TYPE_FLOAT, Float(0.7f), FloatRange(0.0f, 1.0f), CONFIG, "The percentage of the max. bandwidth per frame within which we want to apply the throttle.", &demo_svBandwidthLimitThrottleMaxBytesPercent},
        {"demo_svBandwidthLimitThrottleTimeout", DVAR_TYPE_INT, Int(10000), IntRange(0, INT_MAX), CONFIG, "The maximum amount of time (in msec) we can starve the write to stream callback, due to the server hitting the maximum bandwidth limit per frame.", &demo_svBandwidthLimitThrottleTimeout},
        {"demo_streamUploadKeepAliveFrequency", DVAR_TYPE_INT, Int(zombies ? 60000 : 0), IntRange(0, INT_MAX), CONFIG, "Specifies the frequency that we send the keep alive on the upload connection if we are otherwise starved for data to send (0 means not in use), used mainly to account for zombiemode pause.", &demo_streamUploadKeepAliveFrequency},
        {"demo_streamingSendSocketBuffSizeForRecording", DVAR_TYPE_INT, Int(2048), IntRange(0, INT_MAX), CONFIG, "The send socket buffer size which will be used for recording", &demo_streamingSendSocketBuffSizeForRecording},
        {"demo_streamingSendSocketBuffSizeForOtherUploads", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), CONFIG, "The send socket buffer size which will be used for other uploads", &demo_streamingSendSocketBuffSizeForOtherUploads},
        {"demo_useCinematicsBuffer", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Used cinematics buffer for downloading demo files on the PS3", &demo_useCinematicsBuffer},
        {"demo_downloadStreamThrottleTime", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), CONFIG, "The maximum amount of time (in msec) we can starve the download stream callback.", &demo_downloadStreamThrottleTime},
        {"demo_downloadStreamRetryWaitTime", DVAR_TYPE_INT, Int(3000), IntRange(0, INT_MAX), CONFIG, "The maximum amount of time (in msec) we will have to wait before we retry the download.", &demo_downloadStreamRetryWaitTime},
        {"demo_downloadStreamMaxRetryAttemps", DVAR_TYPE_INT, Int(8), IntRange(0, INT_MAX), CONFIG, "The maximum number of retry attempts before we mark the downloadstream as failed..", &demo_downloadStreamMaxRetryAttemps},
        {"demo_downloadStreamDataBlockThrottleTime", DVAR_TYPE_INT, Int(1500), IntRange(0, INT_MAX), CONFIG, "The maximum amount of time (in msec) we can wait before triggering the download of the next data block.", &demo_downloadStreamDataBlockThrottleTime},
        {"demo_downloadStreamDataBlockRequestSize", DVAR_TYPE_INT, Int(524288), IntRange(0, INT_MAX), CONFIG, "The maximum amount of time (in msec) we can wait before triggering the download of the next data block.", &demo_downloadStreamDataBlockRequestSize},
    };
    RegisterRows(rows);
}

void RegisterPlaybackDvars()
{
    const EngineDvarRow rows[] = {
        {"demo_errortitle", DVAR_TYPE_STRING, String(""), NO_DOMAIN, READ_ONLY, "Most recent demo error's title.", &demo_errortitle},
        {"demo_errormessage", DVAR_TYPE_STRING, String(""), NO_DOMAIN, READ_ONLY, "Most recent demo error's message.", &demo_errormessage},
        {"demo_client", DVAR_TYPE_INT, Int(0), IntRange(0, 18), NONE, "Current viewing player", &demo_client},
        {"demo_pause", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, NONE, "Used to pause a demo playback.", &demo_pause},
        {"demo_pauseOnNextSnapshot", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, NONE, "Used to jump to the next snapshot during network analysis.", &demo_pauseOnNextSnapshot},
        {"demo_maxTimeScale", DVAR_TYPE_FLOAT, Float(6.0f), FloatRange(0.1f, FLT_MAX), CONFIG, "The maximum timescale rate we will support.", &demo_maxTimeScale},
        {"demo_bookmarkEventThresholdTime", DVAR_TYPE_FLOAT, Float(2.0f), FloatRange(1.0f, 4.0f), CONFIG, "The time duration for which we want to show the bookmark event image in the demo timeline.", &demo_bookmarkEventThresholdTime},
        {"demo_selectedSegmentIndex", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), NONE, "Used in the Manage Segments UI. This will be used to know which segment index we have selected.", &demo_selectedSegmentIndex},
        {"demo_enableDollyCam", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Used to turn the dollycam on/off.", &demo_enableDollyCam},
        {"demo_refreshDollyCamFxEveryFrame", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, CONFIG, "Used to toggle the refreshing of the dollycam marker every frame.", &demo_refreshDollyCamFxEveryFrame},
        {"demo_dollycamHighlightThreshholdDistance", DVAR_TYPE_FLOAT, Float(40.0f), FloatRange(1.0f, FLT_MAX), CONFIG, "Maximum distance between the marker point and the current camera for it to be treated as highlighted.", &demo_dollycamHighlightThreshholdDistance},
        {"demo_dollycamTrackWidth", DVAR_TYPE_FLOAT, Float(0.75f), FloatRange(0.0f, FLT_MAX), CONFIG, "The width of the dollycam track.", &demo_dollycamTrackWidth},
        {"demo_dollycamMarkerInformationThreshholdDistance", DVAR_TYPE_FLOAT, Float(400.0f), FloatRange(1.0f, FLT_MAX), CONFIG, "Maximum distance between the marker point and the current camera for its information to be drawn.", &demo_dollycamMarkerInformationThreshholdDistance},
        {"demo_dollycamMarkerInformationNearDist", DVAR_TYPE_FLOAT, Float(100.0f), FloatRange(0.0f, FLT_MAX), CONFIG, "The near distance at which dolly cam marker text is full size", &demo_dollycamMarkerInformationNearDist},
        {"demo_dollycamMarkerInformationFarDist", DVAR_TYPE_FLOAT, Float(400.0f), FloatRange(0.0f, FLT_MAX), CONFIG, "The far distance at which dolly cam marker text sizes stop scaling down", &demo_dollycamMarkerInformationFarDist},
        {"demo_dollycamMarkerInformationFarScale", DVAR_TYPE_FLOAT, Float(0.4f), FloatRange(0.0f, FLT_MAX), CONFIG, "The amount to scale overhead dolly cam marker text sizes at demo_dollycamMarkerInformationFarDist", &demo_dollycamMarkerInformationFarScale},
        {"demo_dollycamMarkerTimeScaleMode", DVAR_TYPE_INT, Int(0), IntRange(0, 2), NONE, "The timescale mode of the selected marker. Used by the menus for tweaking.", &demo_dollycamMarkerTimeScaleMode},
    };
    // Has to run before the next table is initialised, since that table reads demo_maxTimeScale
    // through the handle filled here. With the default 6.0 the marker speed gets the domain 0.1 to
    // 6.0; with 4.0 it would get 0.1 to 4.0. Both lower bounds are 0.1, so the resulting range
    // cannot turn upside down.
    RegisterRows(rows);

    // The marker's speed is bounded by the largest time scale as it stands at registration.
    const EngineDvarRow rowsAfterMaxTimeScale[] = {
        {"demo_dollycamMarkerTimeScaleValue", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.1f, Dvar_GetFloat(demo_maxTimeScale)), NONE, "The timescale value of the selected marker. Used by the menus for tweaking.", &demo_dollycamMarkerTimeScaleValue},
        {"demo_desiredtime", DVAR_TYPE_INT, Int(-1), IntRange(-1, INT_MAX), NONE, "Used to force demo to a certain time", &demo_desiredtime},
        {"demo_desiredclient", DVAR_TYPE_INT, Int(-1), IntRange(-1, INT_MAX), NONE, "Used to force demo to a certain client", &demo_desiredclient},
        {"demo_playbackClientXUID", DVAR_TYPE_STRING, String(""), NO_DOMAIN, NONE, "Overrides current player's xuid for the demo system.", &demo_playbackClientXUID},
        {"demo_freeCameraShowLockableObjectsAlways", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, NONE, "Used to decide whether we want to display a highlight for a lockable object.", &demo_freeCameraShowLockableObjectsAlways},
        {"demo_freeCameraLockOnHighlightThreshholdDistance", DVAR_TYPE_FLOAT, Float(100.0f), FloatRange(1.0f, FLT_MAX), CONFIG, "Maximum distance between the entity and the current camera for it to be treated as highlighted.", &demo_freeCameraLockOnHighlightThreshholdDistance},
        {"demo_freeCameraLockOnOrbitRadius", DVAR_TYPE_FLOAT, Float(-100.0f), FloatRange(-800.0f, 200.0f), NONE, "Radius of the lockon orbit.", &demo_freeCameraLockOnOrbitRadius},
        {"demo_highlightReelPlayerFilter", DVAR_TYPE_INT, Int(0), IntRange(0, 5), NONE, "Demo Highlight Reel player filter control", &demo_highlightReelPlayerFilter},
        {"demo_highlightReelTransitionFilter", DVAR_TYPE_INT, Int(0), IntRange(0, 2), NONE, "Demo Highlight Reel transition filter control", &demo_highlightReelTransitionFilter},
        {"demo_highlightReelStylesFilter", DVAR_TYPE_INT, Int(0), IntRange(0, 11), NONE, "Demo Highlight Reel styles filter control", &demo_highlightReelStylesFilter},
        {"demo_highlightReelNumberOfSegments", DVAR_TYPE_INT, Int(20), IntRange(1, 20), NONE, "Demo Highlight Reel number of segments", &demo_highlightReelNumberOfSegments},
        {"demo_highlightReelMinimumStarsFilter", DVAR_TYPE_INT, Int(1), IntRange(1, 5), NONE, "Minimum stars used for the filtering of events in the highlight.", &demo_highlightReelMinimumStarsFilter},
        {"demo_highlightReelGameResultFilter", DVAR_TYPE_INT, Int(0), IntRange(0, 3), NONE, "Demo highlight reel round outcome filter.", &demo_highlightReelGameResultFilter},
        {"demoRenderDuration", DVAR_TYPE_INT, Int(121), IntRange(0, INT_MAX), NONE, "Max duration in seconds of a clip that can be rendered.", &demoRenderDuration},
        {"demoRenderSizeX", DVAR_TYPE_INT, Int(1280), IntRange(0, 1280), NONE, "Width of the demo render.", &demoRenderSizeX},
        {"demoRenderSizeY", DVAR_TYPE_INT, Int(720), IntRange(0, 720), NONE, "Height of the demo render.", &demoRenderSizeY},
    };
    RegisterRows(rowsAfterMaxTimeScale);
}
} // namespace

void Demo_RegisterDvars()
{
    // Read once and passed on, so that the general and streaming defaults agree on the mode. A
    // later change of mode does not by itself alter defaults already registered.
    const bool zombies = Com_SessionMode_IsZombiesGame();
    RegisterGeneralDvars(zombies);
    RegisterStreamingDvars(zombies);
    RegisterPlaybackDvars();
}

int Demo_DebugMask()
{
    // The null test lets debug checks run before Demo_RegisterDvars: they get 0, meaning no debug
    // bits, instead of reading through a null handle.
    return demo_debug ? Dvar_GetInt(demo_debug) : 0;
}
