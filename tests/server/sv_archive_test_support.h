#pragma once
// A running level whose snapshot archive is filled frame by frame: each frame advances the
// server time by 50 ms, lets the test move the world, then writes and stores the archived
// snapshot and the client-position entry as the send pass does.
#include <functional>

#include "server/sv_client_test_support.h"

class SnapshotArchiveTest : public ServerClientTest {
public:
    static constexpr int kBufferSize = 2 * 1024 * 1024;
    static constexpr int kWrapSize = 40 * kBufferSize;

protected:
    void SetUp() override;
    void TearDown() override;

    // One archived frame; script (may be empty) runs after the time advanced.
    void ArchiveFrame(const std::function<void()> &script = {});
    // frames archived frames; script gets the frame's index from 0.
    void FillArchive(int frames, const std::function<void(int)> &script = {});
    // A linked entity that every archived frame carries, at x.
    static void PlaceEntity(int number, float x);
    static void RemoveEntity(int number);
    // The x of entity number in a cached frame, or NAN when the frame lacks it.
    static float CachedEntityX(const cachedSnapshot_t *frame, int number);

private:
    int m_savedBufferSize = 0;
    int m_savedWrapSize = 0;
};
