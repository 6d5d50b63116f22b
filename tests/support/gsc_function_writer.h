#pragma once
// Structured script code over the object-file writer: one function at a time, written as
// expressions (values the code pushes) and statements (assignments, calls whose result is
// dropped, conditions, loops, waits and notifies). Calls push their arguments last first after a
// call marker, as compiled scripts do; locals are bound at the entry, parameters first.
#include <functional>
#include <string>
#include <vector>

class GscObjWriter;

class GscFunction {
public:
    // Pushes one value.
    using Expr = std::function<void()>;
    using Block = std::function<void()>;

    // Exports the function and binds its parameters (the first takes the first argument), then
    // creates its locals, undefined.
    GscFunction(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params = {},
                const std::vector<std::string> &locals = {});
    // The closing OP_End.
    void End();

    // Values.
    Expr Int(int value);
    Expr Float(float value);
    Expr Str(const std::string &text);
    Expr Vec(float x, float y, float z);
    // (x, y, z) of three values.
    Expr MakeVec(Expr x, Expr y, Expr z);
    Expr Undefined();
    Expr Local(const std::string &name);
    Expr Self();
    Expr Level();
    Expr Field(Expr object, const std::string &field);
    Expr LevelField(const std::string &field) { return Field(Level(), field); }
    Expr SelfField(const std::string &field) { return Field(Self(), field); }
    Expr Index(Expr array, Expr key);
    Expr Size(Expr array);
    // a <op> b with an operator opcode (OP_Add, OP_Less, OP_Equal...).
    Expr Binary(int opcode, Expr a, Expr b);
    Expr Not(Expr a);
    Expr Defined(Expr a);
    Expr DvarString(const std::string &name);
    Expr DvarInt(const std::string &name);
    Expr DvarFloat(const std::string &name);
    // #animtree: the tree the file uses (GscObjWriter::UsingAnimTree).
    Expr AnimTree();
    // A call of a builtin or of a script function (file "" for one of this file or a builtin).
    // A developer-only builtin is called as from inside a developer block.
    Expr Call(const std::string &function, const std::vector<Expr> &args = {}, const std::string &file = "",
              bool inDevBlock = false);
    Expr Method(Expr object, const std::string &method, const std::vector<Expr> &args = {},
                const std::string &file = "");

    // Statements.
    void Do(Expr value);
    void SetLocal(const std::string &name, Expr value);
    void SetField(Expr object, const std::string &field, Expr value);
    void SetLevel(const std::string &field, Expr value) { SetField(Level(), field, value); }
    void Increment(const std::string &local);
    void If(Expr condition, const Block &then, const Block &otherwise = {});
    void While(Expr condition, const Block &body);
    // Loops until a statement of the body returns.
    void Forever(const Block &body);
    // for (local = 0; local < count; local++) body
    void For(const std::string &local, Expr count, const Block &body);
    void Wait(Expr seconds);
    void EndOn(Expr object, const std::string &event);
    void WaitTill(Expr object, const std::string &event);
    // object waittill(event, into...): the notify's parameters, first to first, into locals.
    void WaitTill(Expr object, const std::string &event, const std::vector<std::string> &into);
    void Notify(Expr object, const std::string &event);
    // [object] thread function(args)
    void Thread(const std::string &function, const std::vector<Expr> &args = {}, Expr object = {},
                const std::string &file = "");
    void Return(Expr value = {});

private:
    int LocalIndex(const std::string &name) const;
    void Jump(int opcode, int label);

    GscObjWriter &m_w;
    std::vector<std::string> m_locals; // in creation order
};
