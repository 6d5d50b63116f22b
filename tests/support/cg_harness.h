#pragma once
// The local-client harness of the client game: the client's records as a client build holds
// them (one active local client, its game state of config strings written by the test), the
// client game's records allocated, a file system with the sample map, its shell shocks and the
// fixture client scripts registered, and the map's collision loaded as an in-process server
// leaves it ("sv_running" on, "mapcrc" its checksum). A client of a remote server ("sv_running"
// off) gets the dog and climb animations it loads itself instead. Everything goes back to the
// dedicated server's state when the harness ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgame/cscr_entitytypes.h"
#include "support/client_harness.h"
#include "support/files_test_support.h"

// The files the client game's start-up reads beside the map: the hold-breath shell shock and the
// fallback effect.
std::vector<std::pair<std::string, std::string>> CgHarness_Files();

class CgHarness {
public:
    struct Options {
        // Whether the in-process server runs ("sv_running"); without it the map is loaded by
        // the client game itself from the file system.
        bool localServer = true;
        bool loadScripts = true;
        // The server runs in this process and has set everything up (file system, map,
        // "sv_running", "mapcrc"): the harness only adds the local client and the client scripts.
        bool attachToServer = false;
        // Compiled client scripts in place of the fixture's of the same name, or beside them.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> scripts = {};
        // Entities the sample map places after its own (not with attachToServer).
        std::string mapEntities = "";
    };
    CgHarness() : CgHarness(Options{}) {}
    explicit CgHarness(const Options &options);
    ~CgHarness();
    CgHarness(const CgHarness &) = delete;
    CgHarness &operator=(const CgHarness &) = delete;

    // Writes a config string of the game state (index below 2806).
    void SetConfigString(int index, const std::string &text);
    // Every config string of a game state, by index.
    void SetConfigStrings(const std::vector<std::string> &strings);
    // Every config string the server sends for the sample map: the server information naming
    // the map, the game name "vrn".
    void SetSampleGameState();
    // The fixture's "CodeCallback_StartGameType" sets level.startgametype to 1.
    int ClientLevelInt(const char *field) const;
    void WriteFile(const std::string &path, const std::string &text);
    // Weapon files (name, text) served loose and registered after those already registered, as
    // a level start registers them, with the server's marks of every registered weapon in the
    // game state.
    void RegisterWeapons(const std::vector<std::pair<std::string, std::string>> &files);
    // Stores a reliable command from the server in the client connection's ring, as the
    // client's message parser does; the harness offers the ring to the client game. Returns the
    // command's number.
    int AddServerCommand(const std::string &text);
    // Runs one command as the server sent it, with its arguments current.
    static void RunServerCommand(const std::string &text);

    // The client game's start-up and shutdown as the client runs them.
    void Init(int clientNum = 0);
    void Shutdown();
    bool Running() const { return m_running; }
    ClientHarness &Client() { return m_client; }

private:
    void RegisterClientScripts();

    ClientHarness m_client;
    FilesTestFileSystem m_fs;
    Options m_options;
    bool m_running = false;
    // The UI texture windows were up before the harness: a renderer's, not the client game's.
    bool m_ui3dWasUp = false;
};

// The footstep tables a level loads (the client scripts' start needs them), added to the asset
// registry unless present; the tables in their order with the dog's last, and the effects
// table. Either out may be null. A harness registers them when made.
void CgHarness_RegisterFootstepTables(const FootstepTable *tables[CSCR_FOOTSTEP_TABLES + 1],
                                      const FootstepFXTable **effects);

class GscObjWriter;
// The fixture's client callbacks file, where body writes the functions it returns true for
// (exported under that name) and the rest stay empty; for Options::scripts.
using CgHarnessCallbackBody = std::function<bool(GscObjWriter &w, const std::string &function)>;
std::pair<std::string, std::vector<uint8_t>> CgHarness_CallbacksScript(const CgHarnessCallbackBody &body);
