/*
 * Routes the library's report hooks into string lists that a test can inspect. The hooks receive
 * only the text, so they reach their object through one static pointer, which Install sets and the
 * destructor clears. One capture receives reports at a time, and it must outlive the calls that
 * report to it.
 */
#pragma once
// Captures what the zk library reports (asserts, warnings, prints) while a test runs.
#include <mutex>
#include <string>
#include <vector>

#include "zk/zk_system.h"

struct ZkCapture {
    std::mutex mutex;
    std::vector<std::string> fatals;
    std::vector<std::string> warnings;
    std::vector<std::string> prints;

    static ZkCapture *&Current()
    {
        // Null until the first Install; the hooks dereference it unchecked.
        static ZkCapture *current;
        return current;
    }
    static void Fatal(const char *text) { Current()->Add(Current()->fatals, text); }
    static void Warning(const char *text) { Current()->Add(Current()->warnings, text); }
    static void Print(const char *text) { Current()->Add(Current()->prints, text); }

    void Add(std::vector<std::string> &list, const char *text)
    {
        // Serialises hooks running on several threads. Tests that read the lists directly bypass
        // this lock, so they should do so once reporting has stopped.
        std::lock_guard<std::mutex> lock(mutex);
        list.emplace_back(text);
    }
    bool AnyContains(const std::vector<std::string> &list, const std::string &part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string &text : list) {
            if (text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    bool AnyFatalContains(const std::string &part) { return AnyContains(fatals, part); }
    bool AnyWarningContains(const std::string &part) { return AnyContains(warnings, part); }
    bool AnyPrintContains(const std::string &part) { return AnyContains(prints, part); }

    // Installs fatal, warning and print hooks (the other hooks keep their defaults).
    void Install()
    {
        Current() = this;
        zkCallbacks callbacks{};
        callbacks.FatalError = Fatal;
        callbacks.Warning = Warning;
        callbacks.Print = Print;
        zkSetCallbacks(&callbacks);
    }
    ~ZkCapture()
    {
        // A capture that a later Install replaced leaves the newer one's hooks alone. The hooks
        // are removed before the pointer is cleared, so no installed hook finds it null.
        if (Current() == this) {
            zkSetCallbacks(nullptr);
            Current() = nullptr;
        }
    }
};
