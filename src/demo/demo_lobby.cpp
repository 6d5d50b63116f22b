/*
 * Keeps every machine in a shared theater session near the host's place in the film, and answers
 * which controls that session permits. On the host, a periodic send builds a heartbeat from the
 * playback state for each remote member. On a member, the message handler matches the heartbeat's
 * word, and the reader then picks one correction from the size of the time gap and the jump
 * history. The remaining queries derive from the game mode, the host role and the present members
 * of the global lobby. Writer and reader must agree on field order, since the message carries no
 * field names.
 */
#include "demo/demo_lobby.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "live/live_eventlog.h"
#include "demo/demo_dvars.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_reel.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/com_localclients.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {
// Both catch-up speeds are absolute: they replace the current time scale and are not multiplied by
// the host's.
const float CATCH_UP_SLOW = 0.3f;
const float CATCH_UP_FAST = 3.0f;
// Added on top of the maximum time scale. The host's speed is clamped to that maximum, so a member
// lacking keyframes still gains on a host playing at full speed.
const float KEYFRAME_CATCH_UP_EXTRA = 0.2f;
const int CLOCK_BEHIND_HOST = 5;
const int HEARTBEAT_INTERVAL_MSEC = 100;
// A member of this status takes no heartbeats.
const uint8_t MEMBER_STATUS_NO_HEARTBEAT = 4;
const int HEARTBEAT_MESSAGE_SIZE = 65536;
uint8_t s_heartbeatBuffer[HEARTBEAT_MESSAGE_SIZE];

// Members still joining, or in a lower status, are left out of counts, readiness checks and
// heartbeats.
bool IsPresent(const PartyMember &member)
{
    return member.status > PARTY_MEMBER_JOINING;
}

int CountMembers(const PartyData *lobby)
{
    int count = 0;
    for (const PartyMember &member : lobby->members)
        count += IsPresent(member) ? 1 : 0;
    return count;
}

// Every present member of the lobby passes the test.
template <class Test> bool EveryMember(const PartyData *lobby, Test test)
{
    for (const PartyMember &member : lobby->members) {
        if (IsPresent(member) && !test(member))
            return false;
    }
    return true;
}

// Writes the dvar only on a real change, so repeated heartbeats with the same pause state do not
// set it again. Does nothing while the dvar is not registered.
void SetPause(bool paused)
{
    if (demo_pause && Dvar_GetBool(demo_pause) != paused)
        Dvar_SetBool(demo_pause, paused);
}

// Equal times take the forward path. Forward jumps reach only keyframes already taken, which is
// why the reader deals with a keyframe shortage before it can get here.
void JumpTo(int hostTime, int ourTime)
{
    if (hostTime < ourTime)
        Demo_JumpBack(hostTime);
    else
        Demo_JumpForward(hostTime);
}

// One heartbeat in memory. The time scale travels as thousandths in an integer, so 1.5 is sent as
// 1500 and divided back by the reader.
struct Heartbeat {
    bool paused;
    int time;
    float timeScale;
    int client;
    int currentKeyframe;
    int lastJumpedKeyframe;
    int jumpCount;
    int lastRecordedTime;
};
} // namespace

// Works without a playback too: the keyframe and count fields are then 0 and the last jumped
// keyframe is -1. The lobby's prefix goes into the leading word, which the handler compares before
// the reader sees the rest.
void Demo_WritePartyDemoState(int localClientNum, const PartyData *lobby, msg_t *msg)
{
    const DemoPlayback *p = Demo_GetPlayback();
    Heartbeat h = {};
    h.paused = demo_pause && Dvar_GetBool(demo_pause);
    h.time = Demo_GetSnapshotTime(localClientNum);
    h.timeScale = Demo_GetPlaybackTimeScale();
    h.client = demo_client ? Dvar_GetInt(demo_client) : 0;
    h.currentKeyframe = p ? p->currentKeyframe : 0;
    h.lastJumpedKeyframe = p ? p->lastJumpedKeyframe : -1;
    h.jumpCount = p ? p->keyframeJumpCount : 0;
    h.lastRecordedTime = p ? demo.lastSnapshotTime : 0;
    char word[32];
    std::snprintf(word, sizeof(word), "%idemoh", lobby ? lobby->messagePrefix : 0);
    MSG_WriteString(msg, word);
    MSG_WriteBitChecked(msg, h.paused ? 1 : 0);
    MSG_WriteLong(msg, h.time);
    MSG_WriteLong(msg, static_cast<int>(std::lround(h.timeScale * 1000.0f)));
    // The client index takes a single byte, so only 0 to 255 survive the trip.
    MSG_WriteByte(msg, h.client);
    MSG_WriteLong(msg, h.currentKeyframe);
    MSG_WriteLong(msg, h.lastJumpedKeyframe);
    MSG_WriteLong(msg, h.jumpCount);
    MSG_WriteLong(msg, h.lastRecordedTime);
    Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY, "DEMO Party: Write demoh %i %i %f %i %i %i %i %i\n", h.paused ? 1 : 0,
                     h.time, static_cast<double>(h.timeScale), h.client, h.currentKeyframe, h.lastJumpedKeyframe,
                     h.jumpCount, h.lastRecordedTime);
}

void Demo_ReadPartyDemoState(int localClientNum, const PartyData *lobby, msg_t *msg, netadr_t from)
{
    DemoPlayback *p = Demo_GetPlayback();
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!p || !cl || !lobby || !Party_IsFromHost(lobby, from))
        return;
    // These reads must follow the writer's order exactly. All fields are taken before anything is
    // applied, so one overflow test afterwards covers the whole message.
    Heartbeat h = {};
    h.paused = MSG_ReadBit(msg) != 0;
    h.time = MSG_ReadLong(msg);
    const int scaleField = MSG_ReadLong(msg);
    h.client = MSG_ReadByte(msg);
    h.currentKeyframe = MSG_ReadLong(msg);
    h.lastJumpedKeyframe = MSG_ReadLong(msg);
    h.jumpCount = MSG_ReadLong(msg);
    h.lastRecordedTime = MSG_ReadLong(msg);
    h.timeScale = static_cast<float>(scaleField) / 1000.0f;
    Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY, "DEMO Party: Read demoh %i %i %f %i %i %i %i %i\n", h.paused ? 1 : 0,
                     h.time, static_cast<double>(h.timeScale), h.client, h.currentKeyframe, h.lastJumpedKeyframe,
                     h.jumpCount, h.lastRecordedTime);
    // A heartbeat is a peer's message: a cut one or one naming a client outside the film is dropped.
    if (msg->overflowed || h.client < 0 || h.client >= Demo_GetMaxClients())
        return;
    // Caps the host's speed at this machine's own maximum before it is used below.
    const float maxScale = Demo_GetMaxTimeScale();
    if (h.timeScale > maxScale)
        h.timeScale = maxScale;
    // The host has passed keyframes this member has not taken yet, so a forward jump could not
    // reach them. The member plays on at top speed, unpaused even if the host is paused. Returning
    // here holds back the time comparison and the host's pause and speed until the keyframes are
    // level.
    if (p->currentKeyframe < h.currentKeyframe) {
        Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY,
                         "DEMO Party: We are having keyframe mismatch. Our current keyframe: %d and host's keyframe: "
                         "%d\n",
                         p->currentKeyframe, h.currentKeyframe);
        Com_SetTimeScale(maxScale + KEYFRAME_CATCH_UP_EXTRA);
        if (Demo_IsPaused())
            SetPause(false);
        return;
    }
    const int ours = Demo_GetSnapshotTime(localClientNum);
    // The subtraction is done in 64 bits because the host's time comes off the network, and two
    // distant 32-bit values could overflow an int.
    const int64_t diff = std::llabs(static_cast<int64_t>(h.time) - ours);
    // Jumping starts one keyframe interval past the catch-up band, so that the band exists whatever
    // the keyframe rate (at 5 s or less a bare interval would leave it empty).
    const int64_t jumpLimit =
        DEMO_SERVER_TIME_BIAS + static_cast<int64_t>(demo_keyframerate ? Dvar_GetInt(demo_keyframerate) : 1) * 1000;
    // Either value matching means there is no new host jump to follow, so only drift is corrected.
    // With a keyframe rate of 10 the limit is 5000 + 10 * 1000 = 15000 ms: a gap of 20000 jumps,
    // 8000 changes speed, 1000 adjusts the clock, and 200 leaves the clock alone.
    if (h.lastJumpedKeyframe == p->lastJumpedKeyframe || h.jumpCount == p->keyframeJumpCount) {
        if (diff > jumpLimit) {
            JumpTo(h.time, ours);
            Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY,
                             "DEMO Party: Server Time mismatched > or < Dvar_GetInt( demo_keyframerate ) * 1000. "
                             "ServerTime From Host: %d Our Snap Time: %d\n",
                             h.time, ours);
        } else if (diff > DEMO_SERVER_TIME_BIAS) {
            // This member is ahead, for example at 56000 with the host at 50000, so it slows down
            // and lets the host close the gap.
            if (h.time < ours) {
                Com_SetTimeScale(CATCH_UP_SLOW);
                SetPause(h.paused);
            } else {
                Com_SetTimeScale(CATCH_UP_FAST);
            }
            Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY,
                             "DEMO Party: Server Time mismatched > or < DEMO_SERVER_TIME_BIAS. ServerTime From Host: "
                             "%d Our Snap Time: %d\n",
                             h.time, ours);
            // Leaves before the host's speed is applied at the end, which would cancel the
            // catch-up speed just set. A later heartbeat that finds the gap within the band
            // restores it.
            return;
        } else {
            if (diff > DEMO_SERVER_TIME_CLOSE_BIAS) {
                // Picks the delta so that delta plus realtime lands 5 ms behind the host. With a
                // host time of 60000 and a realtime of 20000 it becomes 39995, and the sum is
                // 59995.
                cl->serverTimeDelta = h.time - cls.realtime - CLOCK_BEHIND_HOST;
                Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY,
                                 "DEMO Party: Server Time mismatched > or < DEMO_SERVER_TIME_CLOSE_BIAS. ServerTime "
                                 "From Host: %d Our Snap Time: %d\n",
                                 h.time, ours);
            }
            SetPause(h.paused);
        }
    } else {
        // Both the jumped keyframe and the jump count differ, so the host has jumped since this
        // member last followed, and the member jumps whatever the gap.
        JumpTo(h.time, ours);
        Demo_DebugPrintf(DEMO_DEBUG_THEATER_LOBBY,
                         "DEMO Party: Last Jumped keyframe mismatched. lastJumpedKeyframe(Host): %d "
                         "lastJumpedKeyframe(Client): %d keyframeJumpCount(Host): %d keyframeJumpCount(Client): %d\n",
                         h.lastJumpedKeyframe, p->lastJumpedKeyframe, h.jumpCount, p->keyframeJumpCount);
        // Adopting the host's count marks this jump as followed. The next heartbeat with the same
        // count goes to the drift checks instead of jumping again, even if the keyframe indices
        // still differ.
        p->keyframeJumpCount = h.jumpCount;
    }
    // Reached after a jump or when the times are close, this also ends an earlier catch-up speed.
    // Zero and negative scales are ignored.
    if (h.timeScale > 0.0f && h.timeScale != Com_GetTimeScale())
        Com_SetTimeScale(h.timeScale);
}

// Does nothing unless this machine hosts a theater lobby with a film playing. The interval is kept
// per member, so one who has just joined is served at once without shifting the others.
void Demo_SendPartyHeartbeats(int localClientNum, PartyData *lobby)
{
    if (!lobby || !Demo_IsPlaying() || !Demo_IsTheaterLobby() || !Party_AreWeHost(lobby))
        return;
    const int now = Sys_Milliseconds();
    for (PartyMember &member : lobby->members) {
        if (!IsPresent(member) || member.status == MEMBER_STATUS_NO_HEARTBEAT || NET_IsLocalAddress(member.address))
            continue;
        // The flag lets the first heartbeat go out regardless of the stored time, which means
        // nothing until one has been sent.
        if (member.heartbeatSent && now - member.lastHeartbeatTime <= HEARTBEAT_INTERVAL_MSEC)
            continue;
        msg_t msg;
        MSG_Init(&msg, s_heartbeatBuffer, sizeof(s_heartbeatBuffer));
        Demo_WritePartyDemoState(localClientNum, lobby, &msg);
        // A message that did not fit is not sent and the member's timestamp stays as it was, so
        // the next call tries again.
        if (msg.overflowed)
            continue;
        NET_OutOfBandData(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), member.address, msg.data, msg.cursize);
        member.heartbeatSent = true;
        member.lastHeartbeatTime = now;
    }
}

// The return value tells whether the word was this lobby's, not whether the heartbeat was applied.
// With a prefix of 3 the word is "3demoh", compared without regard to case, so a heartbeat meant
// for a lobby with another prefix returns false.
bool Demo_HandlePartyMessage(const PartyData *lobby, const char *word, int controllerIndex, netadr_t from,
                             msg_t *msg)
{
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%idemoh", lobby ? lobby->messagePrefix : 0);
    if (!lobby || !word || I_stricmp(word, expected))
        return false;
    if (Demo_IsTheaterLobby() && Party_IsInParty(lobby)) {
        const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controllerIndex);
        if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
            Demo_ReadPartyDemoState(localClientNum, lobby, msg, from);
    }
    return true;
}

// A null lobby gives false, but a lobby without present members gives true, because no member
// fails the test. The next query behaves the same way.
bool Demo_AllMembersDownloaded(const PartyData *lobby)
{
    return lobby && EveryMember(lobby, [](const PartyMember &m) { return m.downloadPercent >= 100; });
}

bool Demo_AllMembersHaveDemoData(const PartyData *lobby)
{
    return lobby && EveryMember(lobby, [](const PartyMember &m) { return m.downloadDataReady; });
}

bool Demo_AllMembersFinishedLoading()
{
    return EveryMember(&g_lobbyData, [](const PartyMember &m) { return m.finishedLoadingDemo; });
}

bool Demo_IsTheaterLobby()
{
    return Com_GameMode_IsMode(GAMEMODE_THEATER);
}

void Demo_ReportTheaterHost()
{
    const int members = Party_CountMembers(&g_lobbyData);
    if (Demo_IsTheaterLobby() && Party_IsInParty(&g_lobbyData) && members > 1 && Party_AreWeHost(&g_lobbyData))
        LiveTracker_UpdateLocalUser(DEMO_TRACKER_COLUMN_THEATER_HOST, members);
}

bool Demo_AreHostControlsEnabled()
{
    return !Demo_IsTheaterLobby() || Party_AreWeHost(&g_lobbyData);
}

// Outside a theater lobby clips are always allowed. Inside one, this machine must be the host and
// the sole present member, not shoutcasting and not editing the free camera.
bool Demo_AreClipControlsAllowed()
{
    if (!Demo_IsTheaterLobby())
        return true;
    const DemoPlayback *p = Demo_GetPlayback();
    const bool editMode =
        p && p->cameraMode == DEMO_CAMERA_MODE_FREECAM && p->freeCameraMode == DEMO_FREE_CAMERA_EDIT;
    return !editMode && !Demo_IsShoutcastMode() && Party_AreWeHost(&g_lobbyData) && CountMembers(&g_lobbyData) == 1;
}

int Demo_CountLobbyMembers()
{
    return CountMembers(&g_lobbyData);
}

bool Demo_IsSharedTheaterSession()
{
    return Demo_IsTheaterLobby() && CountMembers(&g_lobbyData) > 1;
}

// A missing render dvar counts as permission; only one that exists and is off forbids rendering.
// The lobby must hold exactly one present member, so an empty one refuses as well.
bool Demo_CanRenderClip()
{
    if (Demo_IsDualPlayEnabled())
        return false;
    const dvar_t *render = Dvar_FindVar("fshEnableRender");
    return (!render || Dvar_GetBool(render)) && CountMembers(&g_lobbyData) == 1;
}

bool Demo_IsDualPlayEnabled()
{
    return Dvar_IsOnByName("r_dualPlayEnable");
}
