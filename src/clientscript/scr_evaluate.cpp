/*
 * Compiles debugger text into a tree of nodes that outlives the parser, and evaluates that tree on
 * demand. Scr_CompileText parses the text, then Rewrite copies the temporary parse tree into debug
 * nodes, turning names into canonical ids, builtin calls into handlers and references such as t12
 * into object nodes. Scr_EvalDebugExpression walks the result with an Evaluator bound to one
 * thread. Failure travels through the instance's error_message, so it is tested after the steps
 * that can fail. Values handed out own a reference, which Scr_ReleaseDebugValue drops, and
 * Scr_FreeDebugExpr gives back the thread references that nodes hold.
 */
#include "clientscript/scr_evaluate.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_arrays.h"
#include "clientscript/scr_compiler.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_parser.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_internal.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

// Kinds of the evaluator's own nodes, beside the parse-tree kinds it keeps.
enum : uint32_t {
    // These values share node[0] with the ENUM_ kinds and meet them in one switch, so the two sets
    // must not overlap. The words after the kind follow in the order noted here.
    EVAL_vector = 100,     // e0, e1, e2 in source order
    EVAL_thread_ref = 101, // held thread object
    EVAL_argument = 102,   // n
    EVAL_entity_ref = 103, // class, entity number
    EVAL_call = 104,       // handler, argument chain
    EVAL_method = 105,     // handler, argument chain, object expression
};

enum : int {
    // Room for the code of one statement; the hunk lives no longer than CompileStatementCode.
    SCR_COMPILE_TEXT_HUNK_SIZE = 65536,
    SCR_MAX_EVAL_ERROR_LEVEL = 32,
};

// Raised by the rewrite when a text cannot be evaluated.
struct RewriteFailed {};

// Declared early because the helpers below and Rewrite call one another.
ScrNode Rewrite(scriptInstance_t inst, ScrNode node);

// Nodes consist of 32-bit words, and child links, texts and handlers are stored in them as such,
// so these pointers must fit in 32 bits.
uint32_t W(const void *node)
{
    return Scr_NodeWord(node);
}

unsigned int CanonicalOf(unsigned int name)
{
    // Names are looked up without adding new ones.
    return Scr_FindCanonicalString(SL_ConvertToString(name));
}

// The first character selects the kind of reference. Since 't' and 'a' are tested before the class
// letters, no entity class can be reached through them.
ScrNode RewriteObject(scriptInstance_t inst, ScrNode object)
{
    const char *name = SL_ConvertToString(object[1]);
    int n = 0;
    if (name[0] == 't') {
        if (!Scr_ParseDecimal(name + 1, &n) || !Scr_IsThreadReference(inst, n))
            throw RewriteFailed{};
        // The node keeps the thread object from being freed, so its id cannot pass to another
        // object. ThreadRef or ReleaseNodeReferences gives the reference back.
        Scr_AddRefToObject(inst, static_cast<unsigned int>(n));
        return debugger_node1(EVAL_thread_ref, static_cast<uint32_t>(n));
    }
    if (name[0] == 'a') {
        // Zero has to be written as a single digit: "a0" is accepted, "a00" is not. Whether the
        // argument exists is decided at evaluation.
        if (!Scr_ParseDecimal(name + 1, &n) || (n == 0 && std::strcmp(name + 1, "0")))
            throw RewriteFailed{};
        return debugger_node1(EVAL_argument, static_cast<uint32_t>(n));
    }
    const int classnum = Scr_GetClassnumForCharId(inst, name[0]);
    // std::atoi gives 0 for text that is no number, so a zero counts if a '0' really follows the
    // letter: "e0" names entity 0, "ex" fails. The entity itself is looked up later, so it need
    // not exist yet.
    n = std::atoi(name + 1);
    if (classnum < 0 || (!n && name[1] != '0'))
        throw RewriteFailed{};
    return debugger_node2(EVAL_entity_ref, static_cast<uint32_t>(classnum), static_cast<uint32_t>(n));
}

ScrNode RewriteVariable(scriptInstance_t inst, ScrNode variable)
{
    switch (variable[0]) {
    case ENUM_local_variable: {
        const unsigned int canon = CanonicalOf(variable[1]);
        // A name missing from the canonical table does not fail the whole compile. It becomes a
        // node that carries its own message, reported when evaluation reaches it; the string
        // literal outlives the node.
        if (!canon)
            return debugger_node1(ENUM_bad_expression, W("unknown variable"));
        return debugger_node1(ENUM_local_variable, canon);
    }
    case ENUM_field_variable: {
        const unsigned int canon = CanonicalOf(variable[2]);
        if (!canon)
            return debugger_node1(ENUM_bad_expression, W("unknown field"));
        ScrNode object = Rewrite(inst, Scr_WordNode(variable[1]));
        return debugger_node2(ENUM_field_variable, W(object), canon);
    }
    case ENUM_array_variable: {
        ScrNode array = Rewrite(inst, Scr_WordNode(variable[1]));
        ScrNode index = Rewrite(inst, Scr_WordNode(variable[2]));
        return debugger_node2(ENUM_array_variable, W(array), W(index));
    }
    case ENUM_self_field: return debugger_node1(ENUM_self_field, W(Rewrite(inst, Scr_WordNode(variable[1]))));
    case ENUM_object: return RewriteObject(inst, variable);
    default: throw RewriteFailed{};
    }
}

ScrNode RewriteCall(scriptInstance_t inst, ScrNode call)
{
    const bool method = call[0] == ENUM_method;
    // A method call has its object in front, which moves the target and the argument list up by
    // one word.
    ScrNode target = Scr_WordNode(call[method ? 2 : 1]);
    const unsigned int name = Scr_GetBuiltinCallName(inst, target);
    // A target that is no builtin ends the rewrite, and so does a builtin name without a handler
    // below.
    if (!name)
        throw RewriteFailed{};
    const char *text = SL_ConvertToString(name);
    int developer, minArgs, maxArgs;
    // The handler's type is lost in the node. EVAL_call or EVAL_method is the sole record of its
    // signature, so Evaluator::Call must cast back according to that kind.
    void *handler = method ? reinterpret_cast<void *>(Scr_GetBuiltinMethod(inst, &text, &developer, &minArgs, &maxArgs))
                           : reinterpret_cast<void *>(Scr_GetBuiltinFunction(inst, &text, &developer, &minArgs, &maxArgs));
    if (!handler)
        throw RewriteFailed{};
    // The parser's list holds the last argument first; the chain built from it holds the first.
    uint32_t *chain = nullptr;
    ScrNode args = Scr_WordNode(call[method ? 3 : 2]);
    for (ScrNode cell = Scr_WordNode(args[0]); cell; cell = Scr_WordNode(cell[1]))
        debugger_prepend(inst, W(Rewrite(inst, Scr_WordNode(Scr_WordNode(cell[0])[0]))), &chain);
    if (!method)
        return debugger_node2(EVAL_call, W(handler), W(chain));
    ScrNode object = Rewrite(inst, Scr_WordNode(call[1]));
    return debugger_node3(EVAL_method, W(handler), W(chain), W(object));
}

// Parentheses around one expression vanish, three expressions make a vector, and other counts
// fail, zero included.
ScrNode RewriteList(scriptInstance_t inst, ScrNode primitive)
{
    ScrNode holder = Scr_WordNode(primitive[1]);
    const int count = list_count(holder);
    std::vector<ScrNode> elements;
    // The cells run from the last element to the first, so inserting at the front restores source
    // order: cells 3, 2, 1 become (1, 2, 3).
    for (ScrNode cell = Scr_WordNode(holder[0]); cell; cell = Scr_WordNode(cell[1]))
        elements.insert(elements.begin(), Rewrite(inst, Scr_WordNode(Scr_WordNode(cell[0])[0])));
    if (count == 1)
        return elements[0];
    if (count != 3)
        throw RewriteFailed{};
    return debugger_node3(EVAL_vector, W(elements[0]), W(elements[1]), W(elements[2]));
}

ScrNode Rewrite(scriptInstance_t inst, ScrNode node)
{
    // Every path of the rewrite comes back here: one level for each node of the chain.
    const ScrTreeWalkDepth depth;
    // The counter object lives until this call returns, so nesting is measured along the current
    // chain. Text nested too deeply fails here instead of using up the stack.
    if (depth.TooDeep())
        throw RewriteFailed{};
    switch (node[0]) {
    // Wrapper nodes carry no meaning of their own and are dropped from the copy.
    case ENUM_expression: return Rewrite(inst, Scr_WordNode(node[1]));
    case ENUM_primitive_expression: return Rewrite(inst, Scr_WordNode(node[1]));
    case ENUM_integer: return debugger_node1(ENUM_integer, node[1]);
    case ENUM_float: return debugger_node1(ENUM_float, node[1]);
    case ENUM_minus_integer:
        return debugger_node1(ENUM_integer, static_cast<uint32_t>(-static_cast<int32_t>(node[1])));
    // Flips the sign bit of the stored float: 1.5, held as 0x3FC00000, becomes 0xBFC00000, which
    // is -1.5.
    case ENUM_minus_float: return debugger_node1(ENUM_float, node[1] ^ 0x80000000u);
    case ENUM_string:
    // Passed as text and not as a string id, because Scr_CompileText ends by dropping the string
    // references of user 2.
    case ENUM_istring: return debugger_string(node[0], SL_ConvertToString(node[1]));
    // Truth values are plain integers, here and in Truth.
    case ENUM_true: return debugger_node1(ENUM_integer, 1);
    case ENUM_false: return debugger_node1(ENUM_integer, 0);
    case ENUM_undefined:
    case ENUM_level:
    case ENUM_game:
    case ENUM_anim:
    case ENUM_self:
    case ENUM_empty_array: return debugger_node0(node[0]);
    case ENUM_expression_list: return RewriteList(inst, node);
    case ENUM_variable: return RewriteVariable(inst, Scr_WordNode(node[1]));
    case ENUM_size_field:
    case ENUM_bool_not:
    case ENUM_bool_complement: return debugger_node1(node[0], W(Rewrite(inst, Scr_WordNode(node[1]))));
    case ENUM_bool_or:
    case ENUM_bool_and:
        return debugger_node2(node[0], W(Rewrite(inst, Scr_WordNode(node[1]))), W(Rewrite(inst, Scr_WordNode(node[2]))));
    case ENUM_binary:
        // The last word is the operator code, not a child, so it is copied as it stands.
        return debugger_node3(ENUM_binary, W(Rewrite(inst, Scr_WordNode(node[1]))),
                              W(Rewrite(inst, Scr_WordNode(node[2]))), node[3]);
    case ENUM_call_expression: return RewriteCall(inst, Scr_WordNode(node[1]));
    // A word of 0 makes Eval report the general "bad expression" text.
    default: return debugger_node1(ENUM_bad_expression, 0);
    }
}

// Compiling

void PrintCompileError(scriptInstance_t inst, const char *text)
{
    // Empty text fails silently. The message is cleared either way, because the next
    // Scr_CompileText expects none to be pending.
    if (*text && gScrVarPub[inst].error_message)
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", gScrVarPub[inst].error_message);
    Scr_ClearErrorMessage(inst);
}

ScrNode CompileStatementCode(scriptInstance_t inst, ScrNode statement)
{
    // Temporary memory is pointed at a private hunk, so the code emitted for this statement lies
    // in one stretch and does not mix with the caller's allocations.
    HunkUser *hunk = Hunk_UserCreate(SCR_COMPILE_TEXT_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr,
                                     "Scr_CompileTextInternal", TRACK_SCRIPT_DEBUG);
    HunkUser *saved = TempMemoryGetHunk();
    TempMemorySetHunk(hunk);
    // A request for zero bytes marks the current position. A second mark after compiling gives the
    // length as end - start.
    char *start = static_cast<char *>(TempMalloc(0));
    gScrCompilePub[inst].developer_statement = SCR_DEV_EVALUATE;
    Scr_CompileStatement(inst, statement);
    const char *end = static_cast<const char *>(TempMalloc(0));
    // The caller's hunk is put back before the result is looked at, so both outcomes leave
    // temporary memory as it was.
    TempMemorySetHunk(saved);
    ScrNode result;
    if (gScrVarPub[inst].error_message) {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", gScrVarPub[inst].error_message);
        Scr_ClearErrorMessage(inst);
        result = debugger_node0(ENUM_bad_statement);
    } else {
        // Has to come before Hunk_UserDestroy, since start points into the hunk.
        result = debugger_buffer(ENUM_statement, start, static_cast<int>(end - start), 32);
    }
    gScrCompilePub[inst].developer_statement = SCR_DEV_NO;
    Hunk_UserDestroy(hunk);
    return result;
}

ScrNode CompileParsed(scriptInstance_t inst, ScrNode root)
{
    if (root[0] == ENUM_statement)
        return CompileStatementCode(inst, Scr_WordNode(root[1]));
    scrVarPub_t &pub = gScrVarPub[inst];
    // A label set by the caller is kept; a label set here is taken away again below, after a
    // failed rewrite as well.
    const bool labelled = pub.varUsagePos != nullptr;
    if (!labelled)
        pub.varUsagePos = "<debug expression>";
    ScrNode result;
    // Nodes made before the throw remain on the debug list, so Scr_FreeDebugExpr still frees them
    // along with any thread references they hold.
    try {
        result = debugger_node1(ENUM_expression, W(Rewrite(inst, root)));
    } catch (const RewriteFailed &) {
        result = debugger_node0(ENUM_bad_expression);
    }
    if (!labelled)
        pub.varUsagePos = nullptr;
    return result;
}

// Evaluation

class Evaluator {
public:
    // The thread id is kept without a reference and may be 0 or name a finished thread, so
    // ThreadAlive is asked when a node needs it.
    Evaluator(scriptInstance_t inst, unsigned int thread) : m_inst(inst), m_thread(thread) {}
    // The caller owns the reference in the result. If Failed() holds afterwards, the result is
    // handed on without being released, and values gathered earlier are the caller's to drop.
    VariableValue Eval(ScrNode node);

private:
    bool Failed() const { return gScrVarPub[m_inst].error_message != nullptr; }
    VariableValue Error(const char *text);
    VariableValue Pointer(unsigned int id);
    bool ThreadAlive(unsigned int thread) const;
    VariableValue Local(ScrNode node);
    VariableValue Field(ScrNode node);
    VariableValue Element(ScrNode node);
    VariableValue SelfField(ScrNode node);
    VariableValue ThreadRef(ScrNode node);
    VariableValue Argument(ScrNode node);
    VariableValue Truth(ScrNode node);
    VariableValue Vector(ScrNode node);
    VariableValue Call(ScrNode node);
    void PopTo(VariableValue *base);

    scriptInstance_t m_inst;
    unsigned int m_thread;
};

// Returns undefined so that a handler can report and leave in one statement.
VariableValue Evaluator::Error(const char *text)
{
    Scr_SetErrorMessage(m_inst, text);
    return Scr_UndefinedValue();
}

// Adds the reference that the receiver of the value will later drop.
VariableValue Evaluator::Pointer(unsigned int id)
{
    Scr_AddRefToObject(m_inst, id);
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = id;
    return value;
}

bool Evaluator::ThreadAlive(unsigned int thread) const
{
    // The free test comes first because the type of a freed entry says nothing about a thread.
    if (!thread || IsObjectFree(m_inst, thread))
        return false;
    const int type = GetObjectType(m_inst, thread);
    return type >= VAR_THREAD && type <= VAR_CHILD_THREAD;
}

VariableValue Evaluator::Local(ScrNode node)
{
    if (!ThreadAlive(m_thread))
        return Error("thread not active");
    // Locals are children of the thread object, found under the canonical id that the rewrite
    // stored.
    const unsigned int id = FindVariable(m_inst, m_thread, node[1]);
    if (!id)
        return Error("unknown variable");
    return Scr_EvalVariable(m_inst, id);
}

VariableValue Evaluator::Field(ScrNode node)
{
    VariableValue object = Eval(Scr_WordNode(node[1]));
    if (Failed())
        return object;
    if (object.type != VAR_POINTER) {
        // Noted before the value is released, to tell a missing object from a value that has no
        // fields.
        const bool undefined = object.type == VAR_UNDEFINED;
        Scr_RemoveRefToValue(m_inst, &object);
        return Error(undefined ? "unknown object" : "not a field object");
    }
    const unsigned int id = object.u.pointerValue;
    if (!IsFieldObject(m_inst, id)) {
        Scr_RemoveRefToObject(m_inst, id);
        return Error("not a field object");
    }
    scrVarPub_t &pub = gScrVarPub[m_inst];
    // Reading a field may overwrite these two, and interrupted script code may still need them for
    // SetEntityFieldValue, so they are put back after the read.
    const uint32_t entId = pub.entId;
    const uint32_t entFieldName = pub.entFieldName;
    VariableValue value = Scr_GetObjectFieldValue(m_inst, id, node[2]);
    pub.entId = entId;
    pub.entFieldName = entFieldName;
    // Undefined alone is not an error, since a field may exist and hold it. The field counts as
    // missing when the object has no such child. Entities are exempt, because their native fields
    // have no child to find.
    const bool missing = value.type == VAR_UNDEFINED && GetObjectType(m_inst, id) != VAR_ENTITY &&
                         !FindVariable(m_inst, id, node[2]);
    // The lookups above need the object alive, so its reference is dropped last.
    Scr_RemoveRefToObject(m_inst, id);
    return missing ? Error("unknown field") : value;
}

VariableValue Evaluator::Element(ScrNode node)
{
    VariableValue array = Eval(Scr_WordNode(node[1]));
    if (Failed())
        return array;
    VariableValue index = Eval(Scr_WordNode(node[2]));
    if (Failed()) {
        // The index failed, but the array was already evaluated and its reference is still held
        // here.
        Scr_RemoveRefToValue(m_inst, &array);
        return index;
    }
    // The element replaces the index; the array's reference is consumed.
    Scr_EvalArray(m_inst, &array, &index);
    return Failed() ? Scr_UndefinedValue() : index;
}

VariableValue Evaluator::SelfField(ScrNode node)
{
    VariableValue object = Eval(Scr_WordNode(node[1]));
    if (Failed())
        return object;
    if (object.type == VAR_POINTER) {
        const unsigned int id = object.u.pointerValue;
        const int type = GetObjectType(m_inst, id);
        if (type >= VAR_THREAD && type <= VAR_CHILD_THREAD) {
            // The reference to self is taken before the thread is let go, as the thread may be
            // what keeps self alive.
            const VariableValue self = Pointer(Scr_GetSelf(m_inst, id));
            Scr_RemoveRefToObject(m_inst, id);
            return self;
        }
        if (type == VAR_DEAD_THREAD) {
            Scr_RemoveRefToObject(m_inst, id);
            return Error("thread not active");
        }
    }
    // For an object the name comes from the object's own type, not from VAR_POINTER. It has to be
    // read before the release below, which may free the object.
    const char *typeName = var_typename[object.type == VAR_POINTER ? GetObjectType(m_inst, object.u.pointerValue)
                                                                   : object.type];
    Scr_RemoveRefToValue(m_inst, &object);
    return Error(va("self cannot be applied to %s", typeName));
}

VariableValue Evaluator::ThreadRef(ScrNode node)
{
    const unsigned int id = node[1];
    if (id && ThreadAlive(id))
        return Pointer(id);
    if (id) {
        // The first evaluation that finds the thread finished drops the node's reference and
        // zeroes the id, so ReleaseNodeReferences does not drop it again. Later evaluations report
        // the same error.
        Scr_RemoveRefToObject(m_inst, id);
        node[1] = 0;
    }
    return Error("thread not active");
}

VariableValue Evaluator::Argument(ScrNode node)
{
    const scrVmPub_t &vm = gScrVmPub[m_inst];
    const unsigned int n = node[1];
    if (n >= vm.outparamcount)
        return Error(va("parameter %d does not exist", static_cast<int>(n)));
    // Parameter 0 is on the top of the stack and parameter 2 lies two slots below it. The slot
    // keeps its own reference, so the copy needs another.
    VariableValue value = vm.top[-static_cast<int>(n)];
    Scr_AddRefToValue(m_inst, &value);
    return value;
}

// || and &&: both sides are evaluated, each turned into 0 or 1.
VariableValue Evaluator::Truth(ScrNode node)
{
    int bits[2];
    for (int i = 0; i < 2; ++i) {
        VariableValue v = Eval(Scr_WordNode(node[1 + i]));
        if (Failed())
            return v;
        if (v.type != VAR_INTEGER)
            Scr_CastBool(m_inst, &v);
        if (Failed())
            return Scr_UndefinedValue();
        // Reducing to 0 or 1 first makes the bitwise step below logical: 5 && 2 gives 1 & 1 = 1,
        // whereas 5 & 2 would give 0.
        bits[i] = v.u.intValue != 0;
    }
    VariableValue result;
    result.type = VAR_INTEGER;
    result.u.intValue = node[0] == ENUM_bool_or ? (bits[0] | bits[1]) : (bits[0] & bits[1]);
    return result;
}

VariableValue Evaluator::Vector(ScrNode node)
{
    VariableValue v[3];
    for (int i = 0; i < 3; ++i) {
        // The cast takes the components from the last slot to the first.
        v[2 - i] = Eval(Scr_WordNode(node[1 + i]));
        if (Failed()) {
            // Slots are filled from the back, so a failure at i = 2 releases v[2] and v[1].
            for (int j = 0; j < i; ++j)
                Scr_RemoveRefToValue(m_inst, &v[2 - j]);
            return v[2 - i];
        }
    }
    // For (1, 2, 3) the slots hold v[2] = 1, v[1] = 2, v[0] = 3. The finished vector is left in
    // v[0].
    Scr_CastVector(m_inst, v);
    return Failed() ? Scr_UndefinedValue() : v[0];
}

// Drops the values pushed above base.
void Evaluator::PopTo(VariableValue *base)
{
    // The loop stops on equality, so base must not lie above the current top.
    scrVmPub_t &vm = gScrVmPub[m_inst];
    while (vm.top != base) {
        Scr_RemoveRefToValue(m_inst, vm.top);
        --vm.top;
    }
}

// Runs a builtin on the live VM stack: the arguments are pushed, the handler is called, its result
// is taken off and the stack goes back to where it began.
VariableValue Evaluator::Call(ScrNode node)
{
    scrVmPub_t &vm = gScrVmPub[m_inst];
    scrVarPub_t &pub = gScrVarPub[m_inst];
    // Non-zero counts mean that the stack top belongs to a builtin already in progress, and a
    // second call would overwrite them. Nested calls such as f(g()) still work, because g finishes
    // and resets the counts before f sets its own.
    if (vm.outparamcount || vm.inparamcount)
        return Error("bad expression");
    std::vector<ScrNode> args;
    for (uint32_t *cell = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(node[2])); cell;
         cell = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(cell[1])))
        args.push_back(Scr_WordNode(cell[0]));
    // Needs room for the arguments with slots to spare. The level may rise to 31 here; a call that
    // would bring it to SCR_MAX_EVAL_ERROR_LEVEL is refused.
    if (vm.top + args.size() + 2 >= vm.maxstack || g_script_error_level[m_inst] + 1 >= SCR_MAX_EVAL_ERROR_LEVEL)
        return Error("bad expression");
    VariableValue *const base = vm.top;
    // The first argument ends on the top.
    for (size_t i = args.size(); i-- > 0;) {
        // For f(a, b) this evaluates b and then a, giving the layout that Argument reads, with
        // parameter 0 on top.
        const VariableValue v = Eval(args[i]);
        if (Failed()) {
            PopTo(base);
            return v;
        }
        *++vm.top = v;
    }
    scr_entref_t entref{};
    if (node[0] == EVAL_method) {
        VariableValue object = Eval(Scr_WordNode(node[3]));
        // A dead entity has another type and is refused here, so its entnum, by then a list link,
        // does not reach the handler.
        if (!Failed() && (object.type != VAR_POINTER || GetObjectType(m_inst, object.u.pointerValue) != VAR_ENTITY)) {
            const int type = object.type == VAR_POINTER ? GetObjectType(m_inst, object.u.pointerValue) : object.type;
            Scr_RemoveRefToValue(m_inst, &object);
            pub.error_index = -1;
            Error(va("%s is not an entity", var_typename[type]));
        } else if (!Failed()) {
            // The entref is a copy of plain numbers, so the object's reference can go before the
            // call.
            entref = Scr_GetEntityIdRef(m_inst, object.u.pointerValue);
            Scr_RemoveRefToObject(m_inst, object.u.pointerValue);
        }
        if (Failed()) {
            PopTo(base);
            return Scr_UndefinedValue();
        }
    }
    // Set after the object expression has been evaluated, since a call inside that expression
    // would be refused while the count is non-zero.
    vm.outparamcount = static_cast<unsigned int>(args.size());
    // The evaluate and debugCode flags are switched for the length of the builtin and switched
    // back right after it.
    pub.evaluate = 0;
    vm.debugCode = true;
    ++g_script_error_level[m_inst];
    // An error unwind from the builtin stops here, so the level, the flags and the stack are
    // restored whether or not it completed.
    try {
        if (node[0] == EVAL_method)
            reinterpret_cast<BuiltinMethod>(static_cast<uintptr_t>(node[1]))(entref);
        else
            reinterpret_cast<BuiltinFunction>(static_cast<uintptr_t>(node[1]))();
    } catch (const ScrErrorUnwind &) {
    }
    --g_script_error_level[m_inst];
    vm.debugCode = false;
    pub.evaluate = 1;
    VariableValue result = Scr_UndefinedValue();
    if (vm.inparamcount) {
        ASSERT(vm.inparamcount == 1);
        // Moved off the stack without adding a reference, so ownership passes to the caller. This
        // must happen before PopTo, which would release the slot. A builtin that returns nothing
        // leaves result undefined.
        result = *vm.top;
        --vm.top;
        vm.inparamcount = 0;
    }
    Scr_ClearOutParams(m_inst);
    // Also drops whatever an interrupted builtin left above base.
    PopTo(base);
    vm.outparamcount = 0;
    return result;
}

VariableValue Evaluator::Eval(ScrNode node)
{
    scrVarPub_t &pub = gScrVarPub[m_inst];
    // Doubles as the result of the operator cases below when they fail.
    VariableValue value = Scr_UndefinedValue();
    switch (node[0]) {
    case ENUM_integer:
        value.type = VAR_INTEGER;
        value.u.uintValue = node[1];
        return value;
    case ENUM_float:
        value.type = VAR_FLOAT;
        // The word holds the raw bits of the float, so it goes in through uintValue without a
        // numeric conversion.
        value.u.uintValue = node[1];
        return value;
    case ENUM_string:
    case ENUM_istring:
        value.type = node[0] == ENUM_string ? VAR_STRING : VAR_LOCALIZED_STRING;
        // Makes a counted string from the node's text at each evaluation, and its reference
        // belongs to the caller.
        value.u.stringValue = SL_GetStringWithType(reinterpret_cast<const char *>(static_cast<uintptr_t>(node[1])),
                                                   0, MT_TYPE_DEBUGGER_STRING);
        return value;
    case ENUM_undefined: return value;
    case ENUM_self:
        if (!ThreadAlive(m_thread))
            return Error("thread not active");
        return Pointer(Scr_GetSelf(m_inst, m_thread));
    case ENUM_level: return Pointer(pub.levelId);
    case ENUM_anim: return Pointer(pub.animId);
    // Here gameId names a variable and not an object, so its value is read. Before it exists the
    // result is undefined, not an error.
    case ENUM_game: return pub.gameId ? Scr_EvalVariable(m_inst, pub.gameId) : value;
    case ENUM_local_variable: return Local(node);
    case ENUM_field_variable: return Field(node);
    case ENUM_array_variable: return Element(node);
    case ENUM_self_field: return SelfField(node);
    case EVAL_thread_ref: return ThreadRef(node);
    case EVAL_entity_ref: {
        const unsigned int id =
            gScrClassMap[m_inst][node[1]].entArrayId
                ? FindEntityId(m_inst, static_cast<int>(node[2]), node[1], Com_LocalClients_GetPrimaryOrFirst())
                : 0;
        return id ? Pointer(id) : Error("unknown object");
    }
    case EVAL_argument: return Argument(node);
    case ENUM_bool_or:
    case ENUM_bool_and: return Truth(node);
    case ENUM_binary: {
        VariableValue a = Eval(Scr_WordNode(node[1]));
        if (Failed())
            return a;
        VariableValue b = Eval(Scr_WordNode(node[2]));
        if (Failed()) {
            // The left operand still owns its reference when the right one fails.
            Scr_RemoveRefToValue(m_inst, &a);
            return b;
        }
        // The operator leaves its result in a, which is returned unless an error was raised.
        Scr_EvalBinaryOperator(m_inst, static_cast<int>(node[3]), &a, &b);
        return Failed() ? value : a;
    }
    case ENUM_bool_not:
    case ENUM_bool_complement:
    case ENUM_size_field: {
        VariableValue a = Eval(Scr_WordNode(node[1]));
        if (Failed())
            return a;
        if (node[0] == ENUM_bool_not)
            Scr_EvalBoolNot(m_inst, &a);
        else if (node[0] == ENUM_bool_complement)
            Scr_EvalBoolComplement(m_inst, &a);
        else
            Scr_EvalSizeValue(m_inst, &a);
        return Failed() ? value : a;
    }
    case EVAL_vector: return Vector(node);
    case EVAL_call:
    case EVAL_method: return Call(node);
    case ENUM_empty_array: return Error("cannot evaluate []");
    case ENUM_bad_expression:
        // The word is the address of a message stored by RewriteVariable, or 0.
        return Error(node[1] ? reinterpret_cast<const char *>(static_cast<uintptr_t>(node[1])) : "bad expression");
    default: return Error("bad expression");
    }
}

// Freeing: the thread references the nodes hold.
void ReleaseNodeReferences(scriptInstance_t inst, uint32_t *head)
{
    for (uint32_t *link = head; link; link = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(link[0]))) {
        // The first word of a list entry links to the next entry, and the node proper starts one
        // word later.
        ScrNode node = link + 1;
        if (node[0] == EVAL_thread_ref && node[1]) {
            Scr_RemoveRefToObject(inst, node[1]);
            // Zero marks the reference as returned, so a second pass would skip this node.
            node[1] = 0;
        }
    }
}

} // namespace

void Scr_CompileText(scriptInstance_t inst, const char *text, ScrDebugExpression *expr)
{
    // Debug nodes are collected on one shared list. It is set aside and started empty so that this
    // expression can own its nodes, then put back at the end.
    uint32_t *const outer = Scr_GetDebugNodeHead();
    Scr_SetDebugNodeHead(nullptr);
    scrVarPub_t &pub = gScrVarPub[inst];
    // This text is no script expression and bypasses the parser; it asks for the thread's set of
    // local variables.
    if (!std::strcmp(text, "<locals>")) {
        expr->root = debugger_node0(ENUM_local_variables);
    } else {
        ASSERT(!pub.error_message && pub.evaluate);
        Scr_InitAllocNode(inst);
        scrCompilePub_t &compile = gScrCompilePub[inst];
        // The parser takes its input from the caller's text, so that text must last until
        // ScriptParse returns. Both pointers are cleared right after.
        compile.sourcePos = "*";
        compile.nextSourceBuf = text;
        ScrNode root = nullptr;
        ScriptParse(inst, &root, 2);
        compile.sourcePos = nullptr;
        compile.nextSourceBuf = nullptr;
        if (!root || pub.error_message) {
            PrintCompileError(inst, text);
            expr->root = debugger_node0(ENUM_bad_expression);
        } else {
            expr->root = CompileParsed(inst, root);
        }
        // The parse tree and its strings are given up after CompileParsed has copied what it
        // needs. Doing this earlier would leave the rewrite reading released nodes.
        Scr_ShutdownAllocNode(inst);
        SL_ShutdownUser(2);
    }
    expr->head = Scr_GetDebugNodeHead();
    expr->nodeCount = 0;
    for (uint32_t *link = expr->head; link; link = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(link[0])))
        ++expr->nodeCount;
    Scr_SetDebugNodeHead(outer);
}

void Scr_FreeDebugExpr(scriptInstance_t inst, ScrDebugExpression *expr)
{
    // The references are found by walking the nodes, so this has to precede freeing them.
    ReleaseNodeReferences(inst, expr->head);
    Scr_FreeDebugNodesUntil(expr->head, nullptr);
    expr->head = nullptr;
    expr->root = nullptr;
    expr->nodeCount = 0;
}

void Scr_EvalDebugExpression(scriptInstance_t inst, const ScrDebugExpression *expr, unsigned int thread,
                             VariableValue *value)
{
    *value = Scr_UndefinedValue();
    // The result is set to undefined above, so the early returns below leave a defined value next
    // to the error message.
    ScrNode root = expr->root;
    if (root[0] == ENUM_local_variables) {
        if (!thread || IsObjectFree(inst, thread) || GetObjectType(inst, thread) < VAR_THREAD ||
            GetObjectType(inst, thread) > VAR_CHILD_THREAD) {
            Scr_SetErrorMessage(inst, "thread not active");
            return;
        }
        // The thread object itself is the result, since the locals are its children. The caller
        // receives a reference to it.
        Scr_AddRefToObject(inst, thread);
        value->type = VAR_POINTER;
        value->u.pointerValue = thread;
        return;
    }
    // Compiled statements and texts that failed to compile have other root kinds and are refused
    // here.
    if (root[0] != ENUM_expression) {
        Scr_SetErrorMessage(inst, "bad expression");
        return;
    }
    scrVarPub_t &pub = gScrVarPub[inst];
    // Call sets this flag to 1 when it finishes, so the state found on entry has to be kept here
    // and restored afterwards.
    const uint8_t evaluate = pub.evaluate;
    pub.evaluate = 1;
    *value = Evaluator(inst, thread).Eval(Scr_WordNode(root[1]));
    pub.evaluate = evaluate;
    // A value that came back together with an error is released, so on failure the caller finds
    // undefined.
    if (pub.error_message && value->type != VAR_UNDEFINED)
        Scr_ReleaseDebugValue(inst, value);
}

void Scr_ReleaseDebugValue(scriptInstance_t inst, VariableValue *value)
{
    // Resetting the slot afterwards means that a second release meets undefined instead of
    // dropping the same reference twice.
    Scr_RemoveRefToValue(inst, value);
    *value = Scr_UndefinedValue();
}

// Tests the characters alone: empty text passes, and so does a leading digit, as in "9lives".
bool Scr_IsIdentifier(const char *text)
{
    for (; *text; ++text) {
        const char c = *text;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Display text

static void ObjectToDebugString(scriptInstance_t inst, unsigned int thread, unsigned int id, int size, char *out)
{
    // The tests run from specific to general, so level and anim are named before the type is
    // considered. For entities and threads the text after the '$', such as e12 or t40, has the
    // form RewriteObject reads.
    const int type = GetObjectType(inst, id);
    const scrVarPub_t &pub = gScrVarPub[inst];
    if (type == VAR_ENTITY)
        I_snprintf(out, size, "$%c%i", Scr_GetEntityClassId(inst, id), Scr_GetEntityNum(inst, id));
    else if (id == pub.levelId)
        I_snprintf(out, size, "level");
    else if (id == pub.animId)
        I_snprintf(out, size, "anim");
    else if (type >= VAR_THREAD && type <= VAR_CHILD_THREAD)
        I_snprintf(out, size, "$t%i", static_cast<int>(id));
    else if (type == VAR_STRUCT && thread && !IsObjectFree(inst, thread) && GetObjectType(inst, thread) >= VAR_THREAD &&
             GetObjectType(inst, thread) <= VAR_CHILD_THREAD && Scr_GetSelf(inst, thread) == id)
        I_snprintf(out, size, "self");
    else if (type == VAR_ARRAY)
        I_snprintf(out, size, "<array of size %i>", static_cast<int>(GetArraySize(inst, id)));
    else
        I_snprintf(out, size, "<%s>", var_typename[type]);
}

// Output is bounded by size, so long strings are cut. The value is just read and keeps its
// reference.
void Scr_ValueToDebugString(scriptInstance_t inst, unsigned int thread, const VariableValue *value, int size,
                            char *out)
{
    switch (value->type) {
    case VAR_UNDEFINED: I_snprintf(out, size, "undefined"); return;
    case VAR_POINTER: ObjectToDebugString(inst, thread, value->u.pointerValue, size, out); return;
    case VAR_STRING: I_snprintf(out, size, "\"%s\"", SL_ConvertToString(value->u.stringValue)); return;
    case VAR_LOCALIZED_STRING: I_snprintf(out, size, "&\"%s\"", SL_ConvertToString(value->u.stringValue)); return;
    case VAR_VECTOR:
        I_snprintf(out, size, "(%g, %g, %g)", value->u.vectorValue[0], value->u.vectorValue[1],
                   value->u.vectorValue[2]);
        return;
    case VAR_FLOAT: I_snprintf(out, size, "%g", value->u.floatValue); return;
    case VAR_INTEGER: I_snprintf(out, size, "%i", value->u.intValue); return;
    case VAR_FUNCTION: I_snprintf(out, size, "%s", Scr_GetFunctionNameOfPos(inst, value->u.codePosValue)); return;
    case VAR_ANIMATION: {
        // The doubled percent sign prints one literal '%' in front of the animation's name.
        I_snprintf(out, size, "%%%s", Scr_GetAnimationName(inst, value->u.animValue, true));
        return;
    }
    default: I_snprintf(out, size, "<%s>", var_typename[value->type]); return;
    }
}
