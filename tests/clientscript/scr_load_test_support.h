#pragma once
// Load-cycle tests: the virtual-machine fixture with an asset registry that holds the compiled
// scripts (and raw files) a test registers, as zone slot 1. Any assertion ends the process, so
// that bad files never reach one unseen. sv_running is on and the animation system started, so
// lists keep their nodes' debug names. At the end the scripts are freed, the hunk is cleared and
// the registry's defaults for missing names give their names back, as a restart does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_vm_test_support.h"
#include "support/scr_gscobj_writer.h"

struct ScriptParseTree;
struct dvar_t;

class ScriptLoadTest : public ScriptVmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers bytes as the scriptparsetree asset of that name ("maps/mp/a.gsc").
    ScriptParseTree *AddScript(const std::string &assetName, const std::vector<uint8_t> &bytes);
    ScriptParseTree *AddScript(GscObjWriter &writer, const std::string &assetName);
    // Registers a raw file; len (when not -1) is the asset's length field.
    void AddRawFile(const std::string &name, const std::vector<uint8_t> &bytes, int len = -1);

    // A load session of an instance: the scripts, then the animation trees.
    static void BeginLoad(scriptInstance_t inst = SCRIPTINSTANCE_SERVER);
    static void EndLoad(scriptInstance_t inst = SCRIPTINSTANCE_SERVER);
    // Begins a session, loads the script, ends it; "" when it loaded, else the raised error text.
    static std::string LoadAll(const std::vector<std::string> &names, scriptInstance_t inst = SCRIPTINSTANCE_SERVER);
    // Runs fn; the text of the Com_Error it raised ("" when none), with the error cleared.
    static std::string RaisedError(const std::function<void()> &fn);
    // The value of a field of level (a canonical name), its reference dropped, and its int.
    static VariableValue LevelField(const char *name);
    static int FieldInt(const char *name) { return LevelField(name).u.intValue; }
    // Code: a function entry that binds no parameters, and level.<field> = value;
    static void BeginFunction(GscObjWriter &w, const char *name, uint8_t flags = 0, int params = 0);
    static void SetLevelField(GscObjWriter &w, const char *field, int value);

private:
    std::vector<std::unique_ptr<AlignedImage>> m_images;
    std::vector<std::unique_ptr<std::string>> m_names;
    const dvar_t *m_svRunning = nullptr; // set while the test runs, as on a running server
    bool m_svRunningBefore = false;
};
