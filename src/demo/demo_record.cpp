#include "demo/demo_record.h"

#include <cstring>

#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_workercmds.h"

namespace {
struct DemoSaveCmd {
    int32_t size;
    const uint8_t *data;
    uint8_t writeFooter;
    uint8_t print;
};

int Demo_SaveCmd(jqBatch *batch);

jqModule s_demoSaveModule = {"Demo_Save", 0, Demo_SaveCmd, 0, {}};
WorkerCmdType s_demoSaveCmdType = {&s_demoSaveModule, sizeof(DemoSaveCmd), {0}, 0, nullptr, nullptr};

int Demo_SaveCmd(jqBatch *batch)
{
    DemoSaveCmd *cmd = static_cast<DemoSaveCmd *>(Com_WorkerCmdBegin(batch, "Demo_SaveCmd"));
    Demo_SaveInternal(cmd->size, cmd->data, cmd->writeFooter != 0, cmd->print != 0);
    Com_WorkerCmdEnd(batch, cmd, true);
    return JQ_BATCH_DONE;
}

void Demo_CopyHeliPatchesToFooter()
{
    int count = num_heli_height_lock_patches;
    if (count < 0 || count > DEMO_MAX_HELI_PATCHES)
        count = 0;
    demo.footer.heliPatchCount = count;
    std::memcpy(demo.footer.heliPatches, heli_height_lock_patches,
                sizeof(heli_height_lock_patch_t) * static_cast<size_t>(count));
}

void Demo_SaveBlock(int size, const uint8_t *data, bool writeFooter, bool print)
{
    if (!Demo_CompressBlock(data, size)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: a demo block of %d bytes could not be compressed.\n", size);
        return;
    }
    const DemoMemBlock &block = demo.memBlock;
    if (print) {
        Demo_DebugPrintf(DEMO_DEBUG_BLOCKS,
                         "DEMO Live Stream - Gamestate Data Size: %d. Compressed Size: %d UncompressedSize: %d Data "
                         "1stByte: %d Data LastByte: %d\n",
                         DEMO_BLOCK_HEAD_SIZE + block.compressedSize, block.compressedSize, size,
                         block.compressedMsgBuf[0], block.compressedMsgBuf[block.compressedSize - 1]);
    }
    const int written = Demo_WriteBlock();
    Demo_AddFileSize(written);
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "DEMO: CurSize: %d CompressedSize: %d. Written %d bytes to demo file %s.demo\n",
                     size, block.compressedSize, written, demo.name);
    if (!writeFooter)
        return;
    Demo_CopyHeliPatchesToFooter();
    Demo_WriteFooter(demo.file, &demo.footer);
}
} // namespace

void Demo_Save(const uint8_t *data, int size, bool writeFooter, bool print)
{
    if (demo_save_smp && Dvar_GetBool(demo_save_smp)) {
        const DemoSaveCmd cmd = {size, data, static_cast<uint8_t>(writeFooter), static_cast<uint8_t>(print)};
        Com_AddWorkerCmd(&s_demoSaveCmdType, &cmd, nullptr);
        return;
    }
    Demo_SaveInternal(size, data, writeFooter, print);
}

void Demo_SaveInternal(int size, const uint8_t *data, bool writeFooter, bool print)
{
    PIXBeginNamedEvent(0, "Demo Recording - Demo_SaveInternal()");
    Demo_SaveBlock(size, data, writeFooter, print);
    PIXEndNamedEvent();
}

void Demo_WaitForSaves()
{
    PIXBeginNamedEvent(0, "wait Demo_Save");
    Com_FinishWorkerCmdsOfType(&s_demoSaveCmdType);
    PIXEndNamedEvent();
}
