#pragma once
// A started game for the game tests: the sample map's collision, the config strings of a level,
// the server script system's variables and G_InitGame at a level time; TearDown shuts the game
// down to a clean state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_var_test_support.h"
#include "clientscript/scr_vm.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/phys_memory_scope.h"

// The files a game start reads, served loose from a fresh folder: the player animation files, the
// sample's hit-location table and the default weapon (with a file system up the weapon start
// reads its file). The folders are string dvars: Prepare runs before a test's fresh memory tree,
// whose strings go with it.
class GameStartFiles {
public:
    // The file system's dvars, registered once outside the tests' memory trees.
    static void RegisterDvars();
    void Prepare();
    // Writes the files and starts the file system, with the script debug hunk the player anim
    // tree keeps its node names in (start-up creates it).
    void Start();
    void Stop();
    FilesTestFileSystem &Files() { return *m_files; }

private:
    std::optional<FilesTestFileSystem> m_files;
};

class GameTest : public ScriptVarTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The map the game starts on: the sample map unless a fixture gives its own.
    virtual std::vector<uint8_t> BuildMap() const;

    static constexpr int kStartTime = 1000;

    // Runs fn as a native call of the server's scripts with the arguments; the script error it
    // raised, "" when none.
    template <class Fn> static std::string AsNative(const std::vector<VariableValue> &args, Fn &&fn)
    {
        BeginNative(args);
        std::string error;
        try {
            fn();
        } catch (const ScrErrorUnwind &) {
            error = TakeScriptError();
        }
        EndNative();
        return error;
    }
    // The value fn pushed on the server's script stack, taken off it; undefined when none.
    template <class Fn> static VariableValue Pushed(Fn &&fn)
    {
        const VariableValue *before = StackTop();
        fn();
        return PopPushed(before);
    }
    // Runs fn and returns the drop error's text, or "" when none was raised.
    template <class Fn> std::string DropErrorOf(Fn &&fn)
    {
        std::string message;
        try {
            fn();
        } catch (const ComErrorUnwind &) {
            message = Com_GetErrorMessage();
            EXPECT_EQ(Com_GetErrorCode(), ERR_DROP);
            com_errorEntered = 0;
        }
        return message;
    }
    // Called with the map, the script system and the file system up, just before the game starts.
    virtual void BeforeGameStart() {}
    // The game's folder, for files a fixture's game start reads besides the usual ones.
    FilesTestFileSystem &GameFiles() { return m_files.Files(); }
    // Whether the game start registers the game's dvars (the suite registered them already, with
    // the defaults of the multiplayer mode that a re-registration must keep).
    virtual bool RegistersDvarsAtStart() const { return true; }
    // Called once the game and the map are down, before the script system checks that every
    // string of the test was released: fixtures holding strings release them here.
    virtual void ReleaseTestData() {}

private:
    static void BeginNative(const std::vector<VariableValue> &args);
    static std::string TakeScriptError();
    static void EndNative();
    static const VariableValue *StackTop();
    static VariableValue PopPushed(const VariableValue *before);

    std::optional<BspLoadScope> m_map;
    GameStartFiles m_files;
    // The players' slide moves take their collision queries' memory from the physics pools.
    std::optional<PhysMemoryScope> m_physMemory;
};
