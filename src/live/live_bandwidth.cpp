#include "live/live_bandwidth.h"

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdLobby/bdBandwidthTestClient/bdBandwidthTestClient.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "live/live_base.h"
#include "qcommon/com_print.h"
#include "win32/win_critsect.h"

namespace {
enum : int {
    BANDWIDTH_TEST_TIMEOUT_MSEC = 60000,
};
// The request of the lobby's bandwidth test: service 18, task 0, the test type (0 upload only).
constexpr uint8_t BANDWIDTH_SERVICE = 18;
constexpr uint8_t BANDWIDTH_REQUEST_TASK = 0;
constexpr uint8_t BANDWIDTH_TEST_UPLOAD = 0;
constexpr int CONTROLLER = 0;
} // namespace

static bdBandwidthTestClient *s_client;
static bool s_running;
static int s_deadline;
// The login the last test belongs to.
static uint32_t s_testedConnection;
static int s_uploadBytesPerSecond;

void Live_CreateMatchmakingObjects()
{
    if (!s_client)
        s_client = new bdBandwidthTestClient();
}

static void Live_Bandwidth_End(bool measured)
{
    if (measured) {
        const float upload = s_client->getUploadResult().getBandwidth();
        Com_Printf(CON_CHANNEL_LIVE, "LIVE[%d]: Upload Bandwidth: %.2f Kbits/s\n", CONTROLLER, upload);
        Com_Printf(CON_CHANNEL_LIVE, "LIVE[%d]: Download Bandwidth: %.2f Kbits/s\n", CONTROLLER,
                   s_client->getDownloadResult().getBandwidth());
        s_uploadBytesPerSecond = static_cast<int>(upload * 1024.0f / 8.0f);
    } else {
        Com_PrintWarning(CON_CHANNEL_LIVE, "LIVE[%d]: The bandwidth test failed (%u)\n", CONTROLLER,
                         s_client->getErrorCode());
        s_uploadBytesPerSecond = -1;
    }
    s_client->stop();
    s_client->quit();
    s_running = false;
}

static void Live_Bandwidth_Start(bdLobbyService *lobby)
{
    s_testedConnection = Live_Base_GetConnectionCount(CONTROLLER);
    bdReference<bdRemoteTask> request;
    const uint8_t payload[1] = {BANDWIDTH_TEST_UPLOAD};
    s_running = s_client->init(lobby, bdAddr(bdInAddr(0u), 0)) && lobby->getTaskManager() &&
                lobby->getTaskManager()->startRawTask(request, BANDWIDTH_SERVICE, BANDWIDTH_REQUEST_TASK, payload,
                                                      sizeof(payload)) == BD_NO_ERROR;
    if (!s_running) {
        s_running = true;
        Live_Bandwidth_End(false);
        return;
    }
    s_client->startTest(request, BANDWIDTH_TEST_UPLOAD);
    s_deadline = Sys_Milliseconds() + BANDWIDTH_TEST_TIMEOUT_MSEC;
}

void Live_Bandwidth_Frame()
{
    if (!s_client)
        return;
    const bool online = Live_IsOnline(CONTROLLER);
    if (!s_running) {
        if (online && Live_Base_GetConnectionCount(CONTROLLER) != s_testedConnection)
            Live_Bandwidth_Start(Live_GetLobbyService(CONTROLLER));
        return;
    }
    // A test whose lobby connection went has nobody to report to.
    if (!online || Live_Base_GetConnectionCount(CONTROLLER) != s_testedConnection) {
        Live_Bandwidth_End(false);
        return;
    }
    s_client->pump();
    if (s_client->getStatus() == bdBandwidthTestClient::BD_BANDWIDTH_TEST_DONE)
        Live_Bandwidth_End(true);
    else if (s_client->getErrorCode() != 0 || Sys_Milliseconds() - s_deadline >= 0)
        Live_Bandwidth_End(false);
}

void Live_Bandwidth_Shutdown()
{
    if (s_client && s_running) {
        s_client->stop();
        s_client->quit();
    }
    s_running = false;
    delete s_client;
    s_client = nullptr;
    s_testedConnection = 0;
    s_uploadBytesPerSecond = 0;
}

int Live_GetUploadBandwidth()
{
    return s_uploadBytesPerSecond;
}
