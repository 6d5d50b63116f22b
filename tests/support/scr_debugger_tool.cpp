/*
 * Plays the remote debugger's part by calling the debug console's command processor directly.
 * Commands go in as one request per node, while FetchOnce drains one queued block at a time into
 * m_output. The pump thread repeats that fetch, and the mutex guards m_output between it and
 * readers of Output.
 */
#include "support/scr_debugger_tool.h"

#include <cstring>
#include <thread>

#include "win32/win_debugsocket.h"

ScrDebuggerTool::~ScrDebuggerTool()
{
    StopPump();
}

void ScrDebuggerTool::Attach()
{
    // The attach command makes its caller the title server's thread, as the debug socket's own
    // thread is in the program; run it on a thread of its own so the test's thread keeps its
    // context.
    std::thread([] {
        DM_CMDCONT cont{};
        char response[256];
        NET_DebugConsoleCmdProcessor("X!a", response, sizeof(response), &cont);
    }).join();
    Sys_StartRemoteDebugServer();
}

void ScrDebuggerTool::Command(const std::vector<std::string> &nodes)
{
    for (const std::string &node : nodes) {
        DM_CMDCONT cont{};
        char response[256];
        NET_DebugConsoleCmdProcessor(("X!c" + node).c_str(), response, sizeof(response), &cont);
    }
}

void ScrDebuggerTool::FetchOnce()
{
    DM_CMDCONT cont{};
    char response[256];
    // Any reply other than a binary one means there is no block to collect.
    if (NET_DebugConsoleCmdProcessor("X!b", response, sizeof(response), &cont) !=
        static_cast<int32_t>(DM_STATUS_BINARY_REPLY))
        return;
    std::string block;
    while (cont.Handler(&cont, response, sizeof(response)) != static_cast<int32_t>(DM_STATUS_END))
        block.append(static_cast<const char *>(cont.Buffer), cont.DataSize);
    // The lock is taken only after the whole block has arrived, so Output does not wait on a
    // transfer.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first 4 bytes are the block's length word: a 9-byte block adds 5 bytes, and one of 4 or
    // fewer adds nothing.
    if (block.size() > 4)
        m_output += block.substr(4);
}

void ScrDebuggerTool::StartPump(std::function<void()> onIdle)
{
    // Cleared before the thread starts, or a pump restarted after StopPump would leave its loop at
    // once.
    m_stop = false;
    m_pump = std::thread([this, onIdle] {
        while (!m_stop) {
            FetchOnce();
            if (onIdle)
                onIdle();
            std::this_thread::yield();
        }
    });
}

void ScrDebuggerTool::StopPump()
{
    m_stop = true;
    if (m_pump.joinable())
        m_pump.join();
    // One last fetch, now on the caller's thread, picks up a block queued after the pump's final
    // pass.
    FetchOnce();
}

std::string ScrDebuggerTool::Output()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

std::string ScrDebuggerTool::Message(int type, const std::vector<uint32_t> &values)
{
    std::string bytes(1, static_cast<char>(type));
    for (uint32_t v : values)
        bytes.append(reinterpret_cast<const char *>(&v), 4);
    return bytes;
}

std::string ScrDebuggerTool::Text(const std::string &text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    return std::string(reinterpret_cast<const char *>(&length), 4) + text;
}
