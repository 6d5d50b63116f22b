/*
 * Emits script bytecode for a stack machine through a shared GscObjWriter. Value methods return
 * closures that write nothing until they run, whereas statement methods run their closures at
 * once, so code lands in the order the statements are called. The constructor writes the
 * function's entry and End() its close, with the statements between them. The closures hold this
 * object's address, so they must not outlive it, and running one twice writes its code twice.
 */
#include "support/gsc_function_writer.h"

#include <stdexcept>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "support/scr_gscobj_writer.h"

// Writes the entry code straight away, so the previous function must be finished before the next
// one is constructed on the same writer. m_locals starts with the parameters because they are
// bound before the other locals.
GscFunction::GscFunction(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params,
                         const std::vector<std::string> &locals)
    : m_w(w), m_locals(params)
{
    w.Export(name, static_cast<int>(params.size()));
    if (params.empty())
        w.Code().Op(OP_CheckParams);
    else
        w.BindParams(params);
    // The order of creation and the order in m_locals must stay the same, since LocalIndex()
    // derives the operand from the position in that list.
    for (const std::string &local : locals) {
        w.StringOperand(OP_CreateLocal, local, GSC_STRING_CANONICAL);
        m_locals.push_back(local);
    }
}

void GscFunction::End()
{
    m_w.Code().Op(OP_End);
}

// Counts back from the newest local: with parameters a and b and a local i, i is 0, b is 1 and a
// is 2. All locals are created at the entry, so these numbers hold for the whole function. An
// unknown name throws instead of emitting a wrong operand, and of two equal names the older one is
// found.
int GscFunction::LocalIndex(const std::string &name) const
{
    for (size_t i = 0; i < m_locals.size(); ++i) {
        if (m_locals[i] == name)
            return static_cast<int>(m_locals.size() - 1 - i);
    }
    throw std::runtime_error("no local " + name);
}

void GscFunction::Jump(int opcode, int label)
{
    // The label may still be unbound here, as with the forward jumps of If() and While().
    m_w.Code().Op(opcode);
    m_w.Code().Jump16(label);
}

// ---- values -------------------------------------------------------------------------------------

GscFunction::Expr GscFunction::Int(int value)
{
    return [this, value] { m_w.Code().PushInt(value); };
}

GscFunction::Expr GscFunction::Float(float value)
{
    return [this, value] { m_w.Code().PushFloat(value); };
}

GscFunction::Expr GscFunction::Str(const std::string &text)
{
    return [this, text] { m_w.PushString(text); };
}

GscFunction::Expr GscFunction::Vec(float x, float y, float z)
{
    return [this, x, y, z] {
        m_w.Code().Op(OP_PushVector);
        m_w.Code().Vec3(x, y, z);
    };
}

GscFunction::Expr GscFunction::MakeVec(Expr x, Expr y, Expr z)
{
    // The vector takes its last component first.
    return [this, x, y, z] {
        z();
        y();
        x();
        m_w.Code().Op(OP_MakeVector);
    };
}

GscFunction::Expr GscFunction::Undefined()
{
    return [this] { m_w.Code().Op(OP_PushUndefined); };
}

GscFunction::Expr GscFunction::Local(const std::string &name)
{
    return [this, name] {
        // The name is looked up when the closure runs, so an unknown local throws at the statement
        // that uses it, not where the expression is built. The operand is one byte, which limits
        // the index to 255.
        const int index = LocalIndex(name);
        m_w.Code().Op(OP_PushLocal);
        m_w.Code().U8(static_cast<unsigned int>(index));
    };
}

GscFunction::Expr GscFunction::Self()
{
    return [this] { m_w.Code().Op(OP_PushSelf); };
}

GscFunction::Expr GscFunction::Level()
{
    return [this] { m_w.Code().Op(OP_PushLevel); };
}

GscFunction::Expr GscFunction::Field(Expr object, const std::string &field)
{
    return [this, object, field] {
        // The object has to be selected before the field opcode, whose own operand carries only
        // the field name.
        object();
        m_w.Code().Op(OP_SelectObject);
        m_w.StringOperand(OP_PushField, field, GSC_STRING_CANONICAL);
    };
}

GscFunction::Expr GscFunction::Index(Expr array, Expr key)
{
    // The key goes first, the array on top of it.
    return [this, array, key] {
        key();
        array();
        m_w.Code().Op(OP_EvalArray);
    };
}

GscFunction::Expr GscFunction::Size(Expr array)
{
    return [this, array] {
        array();
        m_w.Code().Op(OP_Size);
    };
}

GscFunction::Expr GscFunction::Binary(int opcode, Expr a, Expr b)
{
    return [this, opcode, a, b] {
        // The left operand goes deeper in the stack, so Binary(OP_Less, a, b) means a < b. Both
        // sides are always evaluated; there is no short circuit here.
        a();
        b();
        m_w.Code().Op(opcode);
    };
}

GscFunction::Expr GscFunction::Not(Expr a)
{
    return [this, a] {
        a();
        m_w.Code().Op(OP_BoolNot);
    };
}

GscFunction::Expr GscFunction::Defined(Expr a)
{
    return [this, a] {
        a();
        m_w.Code().Op(OP_IsDefined);
    };
}

GscFunction::Expr GscFunction::DvarString(const std::string &name)
{
    return [this, name] {
        m_w.PushString(name);
        m_w.Code().Op(OP_GetDvar);
    };
}

GscFunction::Expr GscFunction::DvarInt(const std::string &name)
{
    return [this, name] {
        m_w.PushString(name);
        m_w.Code().Op(OP_GetDvarInt);
    };
}

GscFunction::Expr GscFunction::DvarFloat(const std::string &name)
{
    return [this, name] {
        m_w.PushString(name);
        m_w.Code().Op(OP_GetDvarFloat);
    };
}

GscFunction::Expr GscFunction::AnimTree()
{
    return [this] { m_w.PushAnimTree(); };
}

GscFunction::Expr GscFunction::Call(const std::string &function, const std::vector<Expr> &args, const std::string &file,
                                    bool inDevBlock)
{
    return [this, function, args, file, inDevBlock] {
        // The marker goes below the arguments and the first argument ends on top: a call with (1,
        // 2) emits the marker, 2, 1 and then the call.
        m_w.Code().Op(OP_PushCallMarker);
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            (*it)();
        m_w.Import(GSC_IMPORT_FUNCTION_CALL, function, file, static_cast<int>(args.size()), inDevBlock);
    };
}

GscFunction::Expr GscFunction::Method(Expr object, const std::string &method, const std::vector<Expr> &args,
                                      const std::string &file)
{
    return [this, object, method, args, file] {
        m_w.Code().Op(OP_PushCallMarker);
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            (*it)();
        // The object comes after the arguments and so lies on top of them. It is not part of the
        // argument count given to Import().
        object();
        m_w.Import(GSC_IMPORT_METHOD_CALL, method, file, static_cast<int>(args.size()));
    };
}

// ---- statements ---------------------------------------------------------------------------------

void GscFunction::Do(Expr value)
{
    // A call leaves a result even when nobody wants it; without the pop it would stay on the
    // stack.
    value();
    m_w.Code().Op(OP_Pop);
}

void GscFunction::SetLocal(const std::string &name, Expr value)
{
    // The value is pushed before the reference is taken, so evaluating it cannot disturb the
    // reference that OP_Assign uses.
    value();
    m_w.Code().Op(OP_LocalRef);
    m_w.Code().U8(static_cast<unsigned int>(LocalIndex(name)));
    m_w.Code().Op(OP_Assign);
}

void GscFunction::SetField(Expr object, const std::string &field, Expr value)
{
    // Same order as in SetLocal(): value first, then the object is selected and the field
    // reference taken right before the assignment. An object expression that selects objects of
    // its own is finished by then.
    value();
    object();
    m_w.Code().Op(OP_SelectObject);
    m_w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    m_w.Code().Op(OP_Assign);
}

void GscFunction::Increment(const std::string &local)
{
    m_w.Code().Op(OP_LocalRef);
    m_w.Code().U8(static_cast<unsigned int>(LocalIndex(local)));
    m_w.Code().Op(OP_Inc);
}

void GscFunction::If(Expr condition, const Block &then, const Block &otherwise)
{
    // With an else part the layout is: condition, jump if false to else, then part, jump to end,
    // else part, end. Without one, the false jump lands right behind the then part and no second
    // label is made.
    ScrAssembler &a = m_w.Code();
    const int elseLabel = a.NewLabel();
    condition();
    Jump(OP_JumpIfFalse, elseLabel);
    then();
    if (!otherwise) {
        a.Bind(elseLabel);
        return;
    }
    const int endLabel = a.NewLabel();
    // Keeps the then part from running on into the else part.
    Jump(OP_Jump, endLabel);
    a.Bind(elseLabel);
    otherwise();
    a.Bind(endLabel);
}

void GscFunction::While(Expr condition, const Block &body)
{
    ScrAssembler &a = m_w.Code();
    const int top = a.NewLabel();
    const int done = a.NewLabel();
    // The label is bound before the condition, so the condition is evaluated again on every pass.
    // A condition that is false at first skips the body altogether.
    a.Bind(top);
    condition();
    Jump(OP_JumpIfFalse, done);
    body();
    Jump(OP_Jump, top);
    a.Bind(done);
}

void GscFunction::Forever(const Block &body)
{
    ScrAssembler &a = m_w.Code();
    const int top = a.NewLabel();
    a.Bind(top);
    body();
    // No jump leads out of the loop, so statements emitted after it are not reached by falling
    // through.
    Jump(OP_Jump, top);
}

void GscFunction::For(const std::string &local, Expr count, const Block &body)
{
    // The local must be among those named in the constructor. The count is part of the loop
    // condition and is evaluated again on each pass: Int(3) runs the body with 0, 1 and 2, while a
    // Size() follows an array that grows in the body.
    SetLocal(local, Int(0));
    While(Binary(OP_Less, Local(local), count), [&] {
        body();
        Increment(local);
    });
}

void GscFunction::Wait(Expr seconds)
{
    seconds();
    m_w.Code().Op(OP_Wait);
}

void GscFunction::EndOn(Expr object, const std::string &event)
{
    // The event name goes below the object, the order also used by WaitTill() and Notify().
    m_w.PushString(event);
    object();
    m_w.Code().Op(OP_EndOn);
}

void GscFunction::WaitTill(Expr object, const std::string &event)
{
    m_w.PushString(event);
    object();
    m_w.Code().Op(OP_WaitTill);
    // Ends the wait by dropping the parameters that came with the notify, as none are bound here.
    m_w.Code().Op(OP_ClearParams);
}

void GscFunction::WaitTill(Expr object, const std::string &event, const std::vector<std::string> &into)
{
    m_w.PushString(event);
    object();
    m_w.Code().Op(OP_WaitTill);
    // Each bind takes the next parameter of the notify, so the order of into matters. The binds
    // have to stand between the wait and OP_ClearParams, which discards the rest.
    for (const std::string &local : into) {
        m_w.Code().Op(OP_BindWaittillArg);
        m_w.Code().U8(static_cast<unsigned int>(LocalIndex(local)));
    }
    m_w.Code().Op(OP_ClearParams);
}

void GscFunction::Notify(Expr object, const std::string &event)
{
    // The marker bounds the notify's parameters; this helper sends none beyond the event name.
    m_w.Code().Op(OP_PushCallMarker);
    m_w.PushString(event);
    object();
    m_w.Code().Op(OP_Notify);
}

void GscFunction::Thread(const std::string &function, const std::vector<Expr> &args, Expr object,
                         const std::string &file)
{
    m_w.Code().Op(OP_PushCallMarker);
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        (*it)();
    // An empty object selects the plain thread call. The test here and the one that picks the
    // import kind must agree, or the call would expect an object that was not pushed.
    if (object)
        object();
    m_w.Import(object ? GSC_IMPORT_METHOD_THREAD_CALL : GSC_IMPORT_THREAD_CALL, function, file,
               static_cast<int>(args.size()));
    // Starting a thread leaves a value as a call does, and it is dropped here.
    m_w.Code().Op(OP_Pop);
}

void GscFunction::Return(Expr value)
{
    // An empty value makes a bare return, which is the same opcode as the function's close. End()
    // is still called after a return to close the function.
    if (!value) {
        m_w.Code().Op(OP_End);
        return;
    }
    value();
    m_w.Code().Op(OP_Return);
}
