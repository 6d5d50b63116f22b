/*
 * Declares the pointers through which the demo code reads its settings; their storage belongs to
 * the source that defines them. Demo_RegisterDvars gives the pointers their targets, so it has to
 * run before code that dereferences them. Demo_DebugMask is the way to demo_debug that also works
 * earlier. The pointers are to const, so users take values through them with the Dvar_Get
 * functions and do not write through them.
 */
#pragma once
// The demo system's dvars, registered once by the client start-up.
#include "qcommon/dvar.h"

// General and recording
extern const dvar_t *demo_enabled;
extern const dvar_t *demo_recordPrivateMatch;
extern const dvar_t *demo_filesizeLimit;
extern const dvar_t *demo_recordStaticEntityPositions;
extern const dvar_t *demo_debug;
extern const dvar_t *demo_recordingrate;
// Whole seconds between two keyframes. Demo_ShouldGenerateKeyframe divides the elapsed
// milliseconds by 1000 before it compares, so with a value of 5 a gap of 4999 ms counts as 4 and
// takes none, while 5000 ms takes one.
extern const dvar_t *demo_keyframerate;
extern const dvar_t *demo_save_smp;
extern const dvar_t *demo_matchRecordEventOnPlaylists;
extern const dvar_t *demo_extraNetworkProfileData;
extern const dvar_t *demo_enableClipRecordEvent;

// Upload and download streaming
extern const dvar_t *demo_packetsPerSecondMin;
extern const dvar_t *demo_bytesPerSecondMin;
extern const dvar_t *demo_packetsPerSecondMax;
extern const dvar_t *demo_bytesPerSecondMax;
extern const dvar_t *demo_inLobbyThrottleBandwitdhPercent;
extern const dvar_t *demo_inGameThrottleBandwitdhPercent;
extern const dvar_t *demo_streamingAdjustmentFactor;
extern const dvar_t *demo_enableSvBandwidthLimitThrottle;
extern const dvar_t *demo_svBandwidthLimitThrottleMaxBytesPercent;
extern const dvar_t *demo_svBandwidthLimitThrottleTimeout;
extern const dvar_t *demo_streamUploadKeepAliveFrequency;
extern const dvar_t *demo_streamingSendSocketBuffSizeForRecording;
extern const dvar_t *demo_streamingSendSocketBuffSizeForOtherUploads;
extern const dvar_t *demo_useCinematicsBuffer;
extern const dvar_t *demo_downloadStreamThrottleTime;
extern const dvar_t *demo_downloadStreamRetryWaitTime;
extern const dvar_t *demo_downloadStreamMaxRetryAttemps;
extern const dvar_t *demo_downloadStreamDataBlockThrottleTime;
extern const dvar_t *demo_downloadStreamDataBlockRequestSize;

// Playback and theater
extern const dvar_t *demo_errortitle;
extern const dvar_t *demo_errormessage;
extern const dvar_t *demo_client;
extern const dvar_t *demo_pause;
extern const dvar_t *demo_pauseOnNextSnapshot;
extern const dvar_t *demo_maxTimeScale;
extern const dvar_t *demo_bookmarkEventThresholdTime;
extern const dvar_t *demo_selectedSegmentIndex;
extern const dvar_t *demo_enableDollyCam;
extern const dvar_t *demo_refreshDollyCamFxEveryFrame;
extern const dvar_t *demo_dollycamHighlightThreshholdDistance;
extern const dvar_t *demo_dollycamTrackWidth;
extern const dvar_t *demo_dollycamMarkerInformationThreshholdDistance;
extern const dvar_t *demo_dollycamMarkerInformationNearDist;
extern const dvar_t *demo_dollycamMarkerInformationFarDist;
extern const dvar_t *demo_dollycamMarkerInformationFarScale;
extern const dvar_t *demo_dollycamMarkerTimeScaleMode;
extern const dvar_t *demo_dollycamMarkerTimeScaleValue;
extern const dvar_t *demo_desiredtime;
extern const dvar_t *demo_desiredclient;
extern const dvar_t *demo_playbackClientXUID;
extern const dvar_t *demo_freeCameraShowLockableObjectsAlways;
extern const dvar_t *demo_freeCameraLockOnHighlightThreshholdDistance;
extern const dvar_t *demo_freeCameraLockOnOrbitRadius;
extern const dvar_t *demo_highlightReelPlayerFilter;
extern const dvar_t *demo_highlightReelTransitionFilter;
extern const dvar_t *demo_highlightReelStylesFilter;
extern const dvar_t *demo_highlightReelNumberOfSegments;
extern const dvar_t *demo_highlightReelMinimumStarsFilter;
extern const dvar_t *demo_highlightReelGameResultFilter;
extern const dvar_t *demoRenderDuration;
extern const dvar_t *demoRenderSizeX;
extern const dvar_t *demoRenderSizeY;

// The pointers have to be set together: Demo_ShouldGenerateKeyframe tests demo_enabled for null
// and then reads demo_keyframerate on the strength of that one test.
void Demo_RegisterDvars();
// demo_debug's value, 0 before registration.
int Demo_DebugMask();
