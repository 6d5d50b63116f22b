// The developer host tool's messages as the host link reads them from its connection: framed
// 5-byte headers and bodies, dispatched to the built-in systems (link control, console lines,
// dvar settings, the scripts' empty systems). What the link queued to send goes after each input.
#include "fuzz_harness.h"

#include "qcommon/cmd.h"
#include "qcommon/com_devhost.h"
#include "support/devhost_client.h"

void Fuzz_Init()
{
    Com_DevHost_Init();
}

// The link back to its idle state and the console text a line queued dropped, also when a
// line's command drops.
struct FuzzDevHostReset {
    ~FuzzDevHostReset()
    {
        Com_DevHost_Init();
        Cbuf_Init();
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzDevHostReset reset;
    Com_DevHost_ReceiveBuffer(input, static_cast<int>(size));
}

// Each system's messages: enable, ping and a bad control, a console line, a dvar setting, a
// script system's message, and a header cut short.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes(DevhostMessage(0, 0, std::string(1, '\x01')) + DevhostMessage(0, 3) + DevhostMessage(0, 9)),
            Fuzz_Bytes(DevhostMessage(1, 0, std::string("echo devhost\0", 13)) +
                       DevhostMessage(2, 0, std::string("sv_hostname fuzz\0", 17))),
            Fuzz_Bytes(DevhostMessage(11, 5, "xyz") + DevhostMessage(12, 0, "abc").substr(0, 6)),
            Fuzz_Bytes(DevhostMessage(0, 1, std::string(1, '\x02')) + std::string("\x00\x03\x00", 3))};
}
