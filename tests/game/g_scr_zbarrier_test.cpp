// The zombie barrier methods as native calls of the server's scripts on a six-board barrier.
#include "game/g_zbarrier_test_support.h"

#include <string>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_variable.h"
#include "game/g_scr_zbarrier.h"

namespace {

// Calls the script methods of a zombie barrier as natives on the server's VM and checks the value
// each one pushes or the error it raises. SetUp changes the shared definition and spawns one
// barrier from it; Run then puts the arguments on the VM stack, calls the method on an entity
// reference and takes the result off again. The tests change a piece through one method and read
// it back through another or from the entity state, so the order of the calls within a test
// matters.
class ScrZBarrierTest : public ZBarrierTest {
protected:
    void SetUp() override
    {
        ZBarrierTest::SetUp();
        // The definition is filled in before the barrier is spawned and finished, so both steps
        // already see these values; the first test reads them back through the methods.
        m_def.taunts = 1;
        m_def.numAttackSlots = 3;
        m_def.attackSpotHorzOffset = 12.5f;
        m_def.boards[2].proBoardNumRepsToTear = 4;
        m_barrier = SpawnBarrier();
        G_ZBarrier_FinishSpawningAll();
    }
    scr_entref_t Ref() const { return {static_cast<uint16_t>(m_barrier->s.number), 0, 0}; }
    // What the method pushed (a string as its text) and the error it raised.
    struct Result {
        VariableValue value = {};
        std::string text;
        std::string error;
    };
    Result Run(void (*method)(scr_entref_t), const std::vector<VariableValue> &args, scr_entref_t ref)
    {
        Result r;
        scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
        // The arguments are gone once a value is pushed: a value above the base is the result.
        const VariableValue *base = vm.top;
        r.error = AsNative(args, [&] {
            method(ref);
            // A method that pushes nothing leaves the top at the base, or its arguments still
            // counted in outparamcount. Either way the result stays zeroed with an empty text.
            if (vm.top == base || vm.outparamcount)
                return;
            r.value = *vm.top;
            // The text is copied while the stack still holds its reference, because the string or
            // array may be gone after the release below. An array is reported as its element
            // count.
            if (vm.top->type == VAR_STRING)
                r.text = SL_ConvertToString(vm.top->u.stringValue);
            else if (vm.top->type == VAR_POINTER)
                r.text = std::to_string(GetArraySize(SCRIPTINSTANCE_SERVER, vm.top->u.pointerValue));
            Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top);
            // The result is popped by hand and its count zeroed, so the stack is back at the base
            // when the native call ends.
            --vm.top;
            vm.inparamcount = 0;
        });
        return r;
    }
    Result Run(void (*method)(scr_entref_t), const std::vector<VariableValue> &args = {})
    {
        return Run(method, args, Ref());
    }
    uint8_t Flags(int piece) const { return m_barrier->s.lerp.u.zbarrier.pieces[piece].flags; }

    game_entity_t *m_barrier = nullptr;
};

TEST_F(ScrZBarrierTest, APieceOutsideTheTypesSixIsRefusedWithTheRange)
{
    EXPECT_EQ(6, Run(ScrCmd_GetNumZBarrierPieces).value.u.intValue);
    EXPECT_EQ("This ZBarrier type has pieces in the range 0 to 5 - 6 is out of range.\n",
              Run(ScrCmd_GetZBarrierPieceState, {Int(6)}).error);
    EXPECT_NE("", Run(ScrCmd_HideZBarrierPiece, {Int(-1)}).error);
    EXPECT_EQ("closed", Run(ScrCmd_GetZBarrierPieceState, {Int(5)}).text);
    // The 4 is the proBoardNumRepsToTear that SetUp gave board 2.
    EXPECT_EQ(4, Run(ScrCmd_GetUpgradedPieceNumLives, {Int(2)}).value.u.intValue);
    EXPECT_EQ(1, Run(ScrCmd_ZBarrierSupportsZombieTaunts).value.u.intValue);
    EXPECT_EQ(0, Run(ScrCmd_ZBarrierSupportsZombieReachThroughAttacks).value.u.intValue);
    EXPECT_EQ(3, Run(ScrCmd_GetZBarrierNumAttackSlots).value.u.intValue);
    EXPECT_EQ(12.5f, Run(ScrCmd_GetZBarrierAttackSlotHorzOffset).value.u.floatValue);
    EXPECT_EQ("", Run(ScrCmd_GetZBarrierTauntAnimState).text);
}

TEST_F(ScrZBarrierTest, StatesCompareInLowerCaseAndTheRateIsClampedToTwo)
{
    EXPECT_EQ("", Run(ScrCmd_SetZBarrierPieceState, {Int(1), Str("OPEN"), Float(5.0f)}).error);
    EXPECT_EQ("open", Run(ScrCmd_GetZBarrierPieceState, {Int(1)}).text);
    // The rate is stored in a byte whose top value, 255, stands for 2.0: the requested 5.0 is cut
    // to 2.0 and reads back as 2.0.
    EXPECT_EQ(255, G_ZBarrier_GetPieceState(m_barrier, 1)->rate);
    EXPECT_FLOAT_EQ(2.0f, G_ZBarrier_RateScalar(G_ZBarrier_GetPieceState(m_barrier, 1)->rate));
    EXPECT_EQ("Unknown state for ZBarrier piece.", Run(ScrCmd_SetZBarrierPieceState, {Int(1), Str("ajar")}).error);
    // With piece 1 open and the other five closed, the barrier counts as neither open nor closed.
    EXPECT_EQ(0, Run(ScrCmd_IsZBarrierOpen).value.u.intValue);
    EXPECT_EQ(0, Run(ScrCmd_IsZBarrierClosed).value.u.intValue);
    // The text is the size of the returned array, not an index: one piece is open, and none is
    // closing.
    EXPECT_EQ("1", Run(ScrCmd_GetZBarrierPieceIndicesInState, {Str("open")}).text);
    EXPECT_EQ("0", Run(ScrCmd_GetZBarrierPieceIndicesInState, {Str("closing")}).text);
    // A piece targeted by a zombie still counts as closed, so six of them make a closed barrier.
    for (int piece = 0; piece < 6; ++piece)
        Run(ScrCmd_SetZBarrierPieceState, {Int(piece), Str("targetted_by_zombie")});
    EXPECT_EQ(1, Run(ScrCmd_IsZBarrierClosed).value.u.intValue);
    for (int piece = 0; piece < 6; ++piece)
        Run(ScrCmd_SetZBarrierPieceState, {Int(piece), Str("open")});
    EXPECT_EQ(1, Run(ScrCmd_IsZBarrierOpen).value.u.intValue);
    // One piece leaving the open state is enough for the barrier to be open no longer.
    Run(ScrCmd_SetZBarrierPieceState, {Int(0), Str("opening")});
    EXPECT_EQ(0, Run(ScrCmd_IsZBarrierOpen).value.u.intValue);
}

TEST_F(ScrZBarrierTest, AnimLengthsScaleByTheClampedRateAndModelFlagsExcludeEachOther)
{
    EXPECT_FLOAT_EQ(1.0f, Run(ScrCmd_GetZBarrierPieceAnimLengthForState, {Int(0), Str("closing")}).value.u.floatValue);
    // A requested rate of 0 still gives a finite length, 0.1.
    EXPECT_FLOAT_EQ(0.1f, Run(ScrCmd_GetZBarrierPieceAnimLengthForState, {Int(0), Str("open"), Float(0.0f)}).value.u.floatValue);
    // The setter accepts this state, but it has no animation length and is refused like an unknown
    // name.
    EXPECT_EQ("Unknown state for ZBarrier piece.",
              Run(ScrCmd_GetZBarrierPieceAnimLengthForState, {Int(0), Str("targetted_by_zombie")}).error);
    // Flags are compared with this starting value, so bits the piece already had don't affect the
    // checks.
    const uint8_t before = Flags(3);
    Run(ScrCmd_ZBarrierPieceUseAlternateModel, {Int(3)});
    Run(ScrCmd_ZBarrierPieceUseUpgradedModel, {Int(3)});
    // Only 0x02 is added after both calls: choosing the upgraded model takes back the alternate
    // one.
    EXPECT_EQ(before | 0x02, Flags(3));
    Run(ScrCmd_HideZBarrierPiece, {Int(3)});
    Run(ScrCmd_ZBarrierPieceUseBoxRiseLogic, {Int(3)});
    EXPECT_EQ(before | 0x02 | 0x08 | 0x10, Flags(3));
    Run(ScrCmd_ShowZBarrierPiece, {Int(3)});
    Run(ScrCmd_ZBarrierPieceUseDefaultModel, {Int(3)});
    // Showing the piece clears 0x08 and the default model clears 0x02, while the box rise bit 0x10
    // depends on neither and stays.
    EXPECT_EQ(before | 0x10, Flags(3));
}

TEST_F(ScrZBarrierTest, AnEntityThatIsNoBarrierIsRefusedButAnswersIsZBarrier)
{
    game_entity_t *mover = G_Spawn();
    mover->s.eType = ET_SCRIPTMOVER;
    const scr_entref_t ref = {static_cast<uint16_t>(mover->s.number), 0, 0};
    EXPECT_EQ("entity " + std::to_string(mover->s.number) + " is not a zbarrier",
              Run(ScrCmd_GetNumZBarrierPieces, {}, ref).error);
    EXPECT_EQ(0, Run(ScrCmd_IsZBarrier, {}, ref).value.u.intValue);
    EXPECT_EQ(1, Run(ScrCmd_IsZBarrier).value.u.intValue);
    G_FreeEntity(mover);
}

} // namespace
