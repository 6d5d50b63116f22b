// Requests of a development tool as the debug monitor reads them from its connection: command
// requests (the remote console's attach, fetch, text, upload and console commands) and
// continuation requests; the replies are dropped. Each input starts from a fresh remote
// console with an empty upload hunk and no queued console text.
#include "fuzz_harness.h"

#include "qcommon/cmd.h"
#include "support/dm_client.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "win32/win_debugsocket.h"
#include "win32/win_dm.h"

static HunkUser *s_uploads;

void Fuzz_Init()
{
    s_uploads = Hunk_UserCreate(0x10000, HU_SCHEME_DEBUG, HU_FLAG_THREAD_SAFE, nullptr, "fuzz_windm", TRACK_DEBUG);
    Sys_SetRemoteDebugHunk(s_uploads);
    Sys_InitRemoteDebugSocket();
}

struct FuzzRemoteConsoleReset {
    ~FuzzRemoteConsoleReset()
    {
        Sys_ResetRemoteDebugSocket();
        Hunk_UserReset(s_uploads);
        Cbuf_Init();
    }
};

static void Fuzz_DropReply(const void *, int, void *) {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzRemoteConsoleReset reset;
    WinDm_ServeBuffer(input, static_cast<int>(size), Fuzz_DropReply, nullptr);
}

// Attach, text and a console command; an upload with its bytes; a fetch and a stray
// continuation; a header cut short.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const std::string upload = std::string(24, 'u');
    return {Fuzz_Bytes(DmCommandRequest("X!a") + DmCommandRequest("X!c12") + DmCommandRequest("X!zecho remote")),
            Fuzz_Bytes(DmCommandRequest("X!a") + DmCommandRequest("X!e24") + DmContinuationRequest(24) + upload),
            Fuzz_Bytes(DmCommandRequest("X!a") + DmCommandRequest("X!b", 64) + DmContinuationRequest(8)),
            Fuzz_Bytes(DmCommandRequest("Y!x") + std::string("\0\0\0\0\0\0\0\x09", 8))};
}
