// A zone of a zombie barrier type as the barrier writer makes it, read by the fast-file loader: the
// asset's numbers and script strings, its boards' animation names and inline models (the frame's
// bones by name), and the boards' animations as assets of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_zbarrier.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_test_support.h"
#include "support/fastfile_writer.h"
#include "support/zbarrier_zone.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

using ZBarrierZoneLoad = FastFileTest;

TEST_F(ZBarrierZoneLoad, TheAssetItsBoardModelsAndAnimationsLoad)
{
    ZBarrierZoneType type = ZBarrierZone_Type("window", 3, 1000, 500);
    // The values set here are checked after the load. Board 2 is the last of the three, so its
    // count also shows that the boards were read to the end.
    type.autoHideOpenPieces = 1;
    type.taunts = 1;
    type.numAttackSlots = 2;
    type.attackSpotHorzOffset = 12.5f;
    type.tauntAnimState = "zm_taunt";
    type.boards[2].proBoardNumRepsToTear = 4;
    std::vector<std::string> strings;
    std::vector<ZoneAsset> assets;
    ZBarrierZone_Add(type, &strings, &assets);
    // LoadZone gives an empty text when no error was raised. On failure the test stops here, as
    // the lookups below need the loaded zone.
    ASSERT_EQ("", LoadZone(ZoneStream_Build(strings, {}, assets)));

    const ZBarrier *barrier = DbTest_FindRecord<ZBarrier>(ASSET_TYPE_ZBARRIER, "window");
    ASSERT_NE(nullptr, barrier);
    EXPECT_STREQ("window", barrier->name);
    EXPECT_EQ(3, barrier->numBoardsInBarrier);
    EXPECT_EQ(1, barrier->autoHideOpenPieces);
    EXPECT_EQ(1, barrier->taunts);
    EXPECT_EQ(2, barrier->numAttackSlots);
    EXPECT_EQ(12.5f, barrier->attackSpotHorzOffset);
    EXPECT_STREQ("zm_taunt", SL_ConvertToString(barrier->scriptStrings[ZBARRIER_TAUNT_ANIM_STATE]));
    EXPECT_EQ(4, barrier->boards[2].proBoardNumRepsToTear);
    for (int i = 0; i < 3; ++i) {
        const ZBarrierBoard &board = barrier->boards[i];
        EXPECT_STREQ("window_open", board.texts[ZBARRIER_BOARD_OPEN_ANIM]) << i;
        EXPECT_STREQ("window_close", board.texts[ZBARRIER_BOARD_CLOSE_ANIM]);
        // Substates count from 1 while boards count from 0, so board 2 carries "3".
        EXPECT_STREQ(std::to_string(i + 1).c_str(), SL_ConvertToString(board.scriptStrings[ZBARRIER_BOARD_TEAR_ANIM_SUBSTATE]));
        ASSERT_NE(nullptr, board.models[0]);
        // Addresses are compared, so the board must point at the registered model itself and not
        // at an equal copy.
        EXPECT_EQ(board.models[0], DbTest_FindRecord<XModel>(ASSET_TYPE_XMODEL, ("window_board" + std::to_string(i)).c_str()))
            << "each board's model is an asset of its own";
    }
    EXPECT_EQ(nullptr, barrier->boards[3].models[0]) << "past the boards";

    const XModel *frame = barrier->boards[0].models[0];
    // Board 0 carries the frame model with its four bones, tag_origin first; board 1 has a model
    // with a single bone.
    ASSERT_EQ(4, frame->numBones);
    EXPECT_STREQ("tag_origin", SL_ConvertToString(frame->boneNames[0]));
    EXPECT_STREQ("tag_board_3", SL_ConvertToString(frame->boneNames[3]));
    // The list skips the root bone and holds distances back to the parent: entry 2 belongs to bone
    // 3, and 3 - 3 = 0 is tag_origin.
    EXPECT_EQ(3, frame->parentList[2]) << "the third board bone hangs from the origin";
    EXPECT_EQ(16.0f, frame->basePose[2].trans[2]);
    EXPECT_EQ(1, barrier->boards[1].models[0]->numBones);

    const XAnimParts *open = DbTest_FindRecord<XAnimParts>(ASSET_TYPE_XANIMPARTS, "window_open");
    const XAnimParts *close = DbTest_FindRecord<XAnimParts>(ASSET_TYPE_XANIMPARTS, "window_close");
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, close);
    // The frame counts follow from the 1000 and 500 given to ZBarrierZone_Type, at 30 frames per
    // 1000: 500 * 30 / 1000 = 15.
    EXPECT_EQ(30, open->numframes);
    EXPECT_EQ(15, close->numframes);
}

} // namespace
