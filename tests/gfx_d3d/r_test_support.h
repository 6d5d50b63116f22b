#pragma once
// The renderer under test: its dvars registered once a process, its registries emptied after each
// test, and on request loading for the renderer switched on over the null device.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "support/engine_test_env.h"

// Registers the renderer's dvars when no test has yet.
void RendererTest_EnsureDvars();
// Loading for the renderer on or off at once (the dvar is latched), with the null device
// created or released to match.
void RendererTest_SetLoadForRenderer(bool on);
// Empties the registries, the warnings, the command list state and the frame data.
void RendererTest_Reset();

class RendererTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The commands queued on the front end's list from byte offset start on.
std::vector<const GfxCmdHeader *> RendererTest_CommandsFrom(int start);

// Starts the renderer over no device, registered, with a frame open on the command list; closing
// empties the list's counters.
void RendererTest_OpenFrame();
void RendererTest_CloseFrame();

// An open frame for the life of the scope, its scene empty, for tests of other pieces that queue
// renderer commands or add to the scene.
class RendererFrameScope {
public:
    RendererFrameScope();
    ~RendererFrameScope();
    RendererFrameScope(const RendererFrameScope &) = delete;
    RendererFrameScope &operator=(const RendererFrameScope &) = delete;
};

// The renderer started over no device, registered, with a frame open on the command list; the
// list's counters are emptied afterwards.
class RendererFrameTest : public RendererTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
