#pragma once
// Parse trees of script text. A node is an array of 32-bit words: word 0 its kind, then child
// nodes, string handles, values and source positions. Nodes of one compile live in a per-instance
// arena; the debugger keeps what outlives a compile in nodes of their own, chained in one list.
#include <cstdint>

#include "clientscript/scr_variable.h"

using ScrNode = uint32_t *;

enum scr_enum_t : uint32_t {
    ENUM_NOP = 0,
    ENUM_assignment = 2,
    ENUM_local_variable = 5,
    ENUM_primitive_expression = 8,
    ENUM_integer = 9,
    ENUM_float = 10,
    ENUM_minus_integer = 11,
    ENUM_minus_float = 12,
    ENUM_string = 13,
    ENUM_istring = 14,
    ENUM_array_variable = 15,
    ENUM_field_variable = 17,
    ENUM_variable = 19,
    ENUM_function = 20,
    ENUM_call_expression = 21,
    ENUM_local_function = 22,
    ENUM_far_function = 23,
    ENUM_function_pointer = 24,
    ENUM_call = 25,
    ENUM_method = 26,
    ENUM_call_expression_statement = 27,
    ENUM_script_call = 28,
    ENUM_return = 29,
    ENUM_return2 = 30,
    ENUM_wait = 31,
    ENUM_script_thread_call = 32,
    ENUM_undefined = 35,
    ENUM_self = 36,
    ENUM_level = 38,
    ENUM_game = 39,
    ENUM_anim = 40,
    ENUM_if = 41,
    ENUM_if_else = 42,
    ENUM_while = 43,
    ENUM_for = 44,
    ENUM_inc = 45,
    ENUM_dec = 46,
    ENUM_binary_equals = 47,
    ENUM_statement_list = 48,
    ENUM_developer_statement_list = 49,
    ENUM_expression_list = 50,
    ENUM_bool_or = 51,
    ENUM_bool_and = 52,
    ENUM_binary = 53,
    ENUM_bool_not = 54,
    ENUM_bool_complement = 55,
    ENUM_size_field = 56,
    ENUM_self_field = 57,
    ENUM_waittill = 59,
    ENUM_waittillmatch = 60,
    ENUM_waittillframeend = 61,
    ENUM_notify = 62,
    ENUM_endon = 63,
    ENUM_switch = 64,
    ENUM_case = 65,
    ENUM_default = 66,
    ENUM_break = 67,
    ENUM_continue = 68,
    ENUM_expression = 69,
    ENUM_empty_array = 70,
    ENUM_animation = 71,
    ENUM_tree_animation = 72,
    ENUM_thread = 73,
    ENUM_begin_developer_thread = 74,
    ENUM_end_developer_thread = 75,
    ENUM_usingtree = 76,
    ENUM_false = 77,
    ENUM_true = 78,
    ENUM_animtree = 79,
    ENUM_breakon = 80,
    ENUM_breakpoint = 81,
    ENUM_object = 85,
    ENUM_local_variables = 87,
    ENUM_statement = 88,
    ENUM_bad_expression = 89,
    ENUM_bad_statement = 90,
    ENUM_include = 91,
};

enum : int {
    SCR_ALLOC_NODE_SIZE = 65536,
};

// Words hold pointers: the program is 32-bit.
inline uint32_t Scr_NodeWord(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
inline ScrNode Scr_WordNode(uint32_t w)
{
    return reinterpret_cast<ScrNode>(static_cast<uintptr_t>(w));
}

// The arena of one compile.
void Scr_InitAllocNode(scriptInstance_t inst);
void Scr_ShutdownAllocNode(scriptInstance_t inst);
bool Scr_HasAllocNode(scriptInstance_t inst);

// Node creators: a node of the kind and the given words.
ScrNode node0(scriptInstance_t inst, uint32_t kind);
ScrNode node1(scriptInstance_t inst, uint32_t kind, uint32_t w1);
ScrNode node2(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2);
ScrNode node3(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3);
ScrNode node4(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);
ScrNode node5(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5);
ScrNode node6(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6);
ScrNode node7(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6, uint32_t w7);
ScrNode node8(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6, uint32_t w7, uint32_t w8);
// A pair {node, position} without a kind word.
ScrNode node_pair(scriptInstance_t inst, uint32_t node, uint32_t pos);

// Appended lists: a head {first cell, last cell}; a cell {item, next}; the first cell is a dummy.
ScrNode linked_list_end(scriptInstance_t inst, uint32_t item);
ScrNode append_node(scriptInstance_t inst, ScrNode list, uint32_t item);
// Prepended lists: a one-word holder (the head cell or 0); a cell {pair, next}.
ScrNode prepend_node(scriptInstance_t inst, ScrNode pair, ScrNode holder);
int list_count(ScrNode holder);

// Debugger nodes: each allocated on its own, with a link word in front chaining it into the
// process-wide list, newest first.
ScrNode debugger_node0(uint32_t kind);
ScrNode debugger_node1(uint32_t kind, uint32_t w1);
ScrNode debugger_node2(uint32_t kind, uint32_t w1, uint32_t w2);
ScrNode debugger_node3(uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3);
ScrNode debugger_node4(uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);
// Makes a node {0, value, *list} and points list at its value word.
void debugger_prepend(scriptInstance_t inst, uint32_t value, uint32_t **list);
// {kind, pointer to a copy of data at the first aligned address after the header}.
ScrNode debugger_buffer(uint32_t kind, const void *data, int size, int alignment);
ScrNode debugger_string(uint32_t kind, const char *text);
// The list head before a compile, so that its nodes can be freed later.
uint32_t *Scr_GetDebugNodeHead();
void Scr_SetDebugNodeHead(uint32_t *head);
// Frees every debugger node allocated after `until` (the head as it was before).
void Scr_FreeDebugNodesUntil(uint32_t *head, uint32_t *until);
