#pragma once
// A remote script debugger on the game's side of the debug monitor's processor "X": it attaches,
// hands in command nodes, and fetches what the game queues, on a pump thread while the game
// runs (the game waits for each block to be fetched).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScrDebuggerTool {
public:
    ~ScrDebuggerTool();
    // Attach request and the game's acceptance of it.
    void Attach();
    // One command: each argument becomes a string node (the type first).
    void Command(const std::vector<std::string> &nodes);
    // Fetches on a thread until StopPump; onIdle runs on that thread between fetches.
    void StartPump(std::function<void()> onIdle = nullptr);
    void StopPump();
    // Everything fetched so far (message bytes without the blocks' length words).
    std::string Output();
    bool Saw(const std::string &bytes) { return Output().find(bytes) != std::string::npos; }
    // A message of one type byte and u32 values.
    static std::string Message(int type, const std::vector<uint32_t> &values);
    // A length-prefixed text as the game writes it.
    static std::string Text(const std::string &text);

private:
    void FetchOnce();

    std::mutex m_mutex;
    std::string m_output;
    std::thread m_pump;
    std::atomic<bool> m_stop{false};
};
