#include "live/live_services_diag.h"

#include "universal/q_shared.h"
#include "win32/win_identity.h"

namespace {
struct LobbyErrorName {
    int code;
    const char *name;
};
} // namespace

// The lobby error codes this build knows by name.
static const LobbyErrorName s_lobbyErrorNames[] = {
    {0, "BD_NO_ERROR"},
    {3, "BD_SEND_FAILED"},
    {4, "BD_HANDLE_TASK_FAILED"},
    {5, "BD_START_TASK_FAILED"},
    {200, "BD_ASYNCHRONOUS_ERROR"},
    {715, "BD_AUTH_UNKNOWN_ERROR"},
    {716, "BD_AUTH_INCORRECT_PASSWORD"},
    {2020, "BD_CONTENTSTREAMING_HTTP_ERROR"},
    {2021, "BD_CONTENTSTREAMING_FAILED_TO_START_HTTP"},
};

static LiveTestEventLog s_testEventLog;

void Live_GetGamertag(int controller, char *buffer, int size)
{
    I_strlcpy(buffer, Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), size);
}

void Live_GetXuidForController(int controller, uint64_t *xuid)
{
    // The identity's user id comes from the lobby's sign-in, which never happens here.
    *xuid = 0;
}

const char *nbErrorCodeToString(int code)
{
    for (const LobbyErrorName &entry : s_lobbyErrorNames) {
        if (entry.code == code)
            return entry.name;
    }
    return "Unknown bdLobbyErrorCode";
}

bdReference<bdRemoteTask> Live_RecordBinaryEvent(int controller, int category, const uint8_t *data, int size)
{
    if (!s_testEventLog || !s_testEventLog(controller, category, data, size))
        return bdReference<bdRemoteTask>();
    bdReference<bdRemoteTask> task(new bdRemoteTask());
    if (task.notNull())
        task->setResult(bdRemoteTask::BD_DONE, 0, 0);
    return task;
}

void Live_SetTestEventLog(LiveTestEventLog eventLog)
{
    s_testEventLog = eventLog;
}
