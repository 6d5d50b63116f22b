#pragma once
// The instruction set of the script virtual machine. An instruction is one opcode byte and its
// operands: u8 unaligned; u16 and s16 at the next even address; u32, f32 and pointers at the next
// multiple of 4; a vector's three floats at the next multiple of 4, with the byte before them
// holding 12 so that they read as a constant vector block. Jump offsets count from the end of
// the offset. Padding is never executed.

enum OpcodeVM : int {
    OP_End = 0,
    OP_Return = 1,
    OP_PushUndefined = 2,
    OP_PushZero = 3,
    OP_PushByte = 4,
    OP_PushNegByte = 5,
    OP_PushShort = 6,
    OP_PushNegShort = 7,
    OP_PushInt = 8,
    OP_PushFloat = 9,
    OP_PushString = 10,
    OP_PushLocString = 11,
    OP_PushVector = 12,
    OP_SelectLevel = 13,
    OP_SelectAnim = 14,
    OP_PushSelf = 15,
    OP_PushLevel = 16,
    OP_PushGame = 17,
    OP_PushAnim = 18,
    OP_PushAnimation = 19,
    OP_SelectGameRef = 20,
    OP_PushFunction = 21,
    OP_CreateLocal = 22,
    OP_BindParams = 23,
    OP_RemoveLocals = 24,
    OP_PushLocal = 25,
    OP_EvalArray = 26,
    OP_LocalArrayRef = 27,
    OP_ArrayRef = 28,
    OP_ClearArrayEntry = 29,
    OP_PushEmptyArray = 30,
    OP_SelectSelf = 31,
    OP_PushField = 32,
    OP_FieldRef = 33,
    OP_ClearField = 34,
    OP_BindOptionalParam = 35,
    OP_BindWaittillArg = 36,
    OP_ClearParams = 37,
    OP_CheckParams = 38,
    OP_LocalRef = 39,
    OP_Assign = 40,
    OP_CallBuiltin = 41,
    OP_CallBuiltinMethod = 42,
    OP_Wait = 43,
    OP_WaitTillFrameEnd = 44,
    OP_PushCallMarker = 45,
    OP_Call = 46,
    OP_CallPointer = 47,
    OP_CallMethod = 48,
    OP_CallMethodPointer = 49,
    OP_Thread = 50,
    OP_ThreadPointer = 51,
    OP_MethodThread = 52,
    OP_MethodThreadPointer = 53,
    OP_Pop = 54,
    OP_SelectObject = 55,
    OP_CastBool = 56,
    OP_BoolNot = 57,
    OP_BitNot = 58,
    OP_JumpIfFalse = 59,
    OP_JumpIfTrue = 60,
    OP_JumpIfFalseKeep = 61,
    OP_JumpIfTrueKeep = 62,
    OP_Jump = 63,
    OP_Unused64 = 64,
    OP_Inc = 65,
    OP_Dec = 66,
    OP_BitOr = 67,
    OP_BitXor = 68,
    OP_BitAnd = 69,
    OP_Equal = 70,
    OP_NotEqual = 71,
    OP_Less = 72,
    OP_Greater = 73,
    OP_LessEqual = 74,
    OP_GreaterEqual = 75,
    OP_ShiftLeft = 76,
    OP_ShiftRight = 77,
    OP_Add = 78,
    OP_Subtract = 79,
    OP_Multiply = 80,
    OP_Divide = 81,
    OP_Modulo = 82,
    OP_Size = 83,
    OP_WaitTillMatch = 84,
    OP_WaitTill = 85,
    OP_Notify = 86,
    OP_EndOn = 87,
    OP_PushArgsMarker = 88,
    OP_Switch = 89,
    OP_EndSwitch = 90,
    OP_MakeVector = 91,
    OP_PushHash = 92,
    OP_WaitRealTime = 93,
    OP_PushUnitVector = 94,
    OP_IsDefined = 95,
    OP_VectorScale = 96,
    OP_AnglesToUp = 97,
    OP_AnglesToRight = 98,
    OP_AnglesToForward = 99,
    OP_AngleClamp180 = 100,
    OP_VectorToAngles = 101,
    OP_Abs = 102,
    OP_GetTime = 103,
    OP_GetDvar = 104,
    OP_GetDvarInt = 105,
    OP_GetDvarFloat = 106,
    OP_GetDvarVector = 107,
    OP_GetDvarColorRed = 108,
    OP_GetDvarColorGreen = 109,
    OP_GetDvarColorBlue = 110,
    OP_GetDvarColorAlpha = 111,
    OP_FirstArrayKey = 112,
    OP_NextArrayKey = 113,
    OP_ProfileStart = 114,
    OP_ProfileStop = 115,
    OP_PopUnlessCodePos = 116,
    OP_Nop = 117,
    OP_ExitInterpreter = 118,
    OP_PushEntity = 119,
    OP_PushObjectId = 120,
    OP_PushLocalByName = 121,
    OP_LocalRefByName = 122,
    OP_DevBlock = 123,
    OP_Unused124 = 124,
    OP_Breakpoint = 125,
    OP_Breakpoint2 = 126,
    OP_Count = 127,
    // What the debugger hands its breakpoint handler instead of an opcode: an error stop, a
    // changed watch and a notify watch. They are never in code.
    OP_DebuggerErrorStop = 127,
    OP_DebuggerWatch = 128,
    OP_DebuggerNotifyWatch = 129,
};

// How an opcode's operands follow it in the code stream.
enum ScrOperandLayout : int {
    OPERANDS_NONE = 0,
    OPERANDS_U8 = 1,          // one byte
    OPERANDS_U16 = 2,         // u16 or s16 at the next even address
    OPERANDS_U32 = 3,         // u32, f32 or a pointer at the next multiple of 4
    OPERANDS_VEC3 = 4,        // three floats at the next multiple of 4
    OPERANDS_TWO_U32 = 5,     // two u32
    OPERANDS_BIND_PARAMS = 6, // u8 count, then count u16 names
    OPERANDS_CALL = 7,        // u8 count, then a u32 target
    OPERANDS_ENDSWITCH = 8,   // u32 count at the next multiple of 4, then count 8-byte cases
    OPERANDS_UNKNOWN = 9,     // no instruction
};

constexpr ScrOperandLayout Scr_OpcodeOperands(int opcode)
{
    switch (opcode) {
    case OP_PushByte:
    case OP_PushNegByte:
    case OP_RemoveLocals:
    case OP_PushLocal:
    case OP_LocalArrayRef:
    case OP_BindOptionalParam:
    case OP_BindWaittillArg:
    case OP_LocalRef:
    case OP_PushUnitVector:
    case OP_WaitTillMatch:
    case OP_CallPointer:
    case OP_CallMethodPointer:
    case OP_ThreadPointer:
    case OP_MethodThreadPointer:
        return OPERANDS_U8;
    case OP_PushShort:
    case OP_PushNegShort:
    case OP_PushString:
    case OP_PushLocString:
    case OP_CreateLocal:
    case OP_PushField:
    case OP_FieldRef:
    case OP_ClearField:
    case OP_PushObjectId:
    case OP_PushLocalByName:
    case OP_LocalRefByName:
    case OP_DevBlock:
    case OP_JumpIfFalse:
    case OP_JumpIfTrue:
    case OP_JumpIfFalseKeep:
    case OP_JumpIfTrueKeep:
    case OP_Jump:
        return OPERANDS_U16;
    case OP_PushInt:
    case OP_PushFloat:
    case OP_PushAnimation:
    case OP_PushFunction:
    case OP_PushHash:
    case OP_ProfileStart:
    case OP_Switch:
        return OPERANDS_U32;
    case OP_PushVector:
        return OPERANDS_VEC3;
    case OP_PushEntity:
        return OPERANDS_TWO_U32;
    case OP_BindParams:
        return OPERANDS_BIND_PARAMS;
    case OP_CallBuiltin:
    case OP_CallBuiltinMethod:
    case OP_Call:
    case OP_CallMethod:
    case OP_Thread:
    case OP_MethodThread:
        return OPERANDS_CALL;
    case OP_EndSwitch:
        return OPERANDS_ENDSWITCH;
    case OP_Unused64:
    case OP_Unused124:
        return OPERANDS_UNKNOWN;
    default:
        return opcode >= 0 && opcode < OP_Count ? OPERANDS_NONE : OPERANDS_UNKNOWN;
    }
}
