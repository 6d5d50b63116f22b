// "identities.csv" as the dedicated server's start reads it ("id:<name>" on the command line):
// the first part of the input is the identity's name, the second the file (at most its 65,535
// bytes). A row that is found becomes the server's identity: its platform, environment and dump
// folder are taken from it.
#include "fuzz_harness.h"

#include <string>

#include "win32/win_identity.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2)
        return;
    const std::string bytes(parts[0].begin(), parts[0].end());
    const std::string name = bytes.substr(0, bytes.find('\0'));
    const size_t fileSize = parts[1].size() < IDENTITY_FILE_MAX_SIZE ? parts[1].size() : IDENTITY_FILE_MAX_SIZE;
    Fuzz_WriteFile("identities.csv", parts[1].data(), fileSize);
    if (Sys_LoadIdentityFrom(Fuzz_FilePath("identities.csv").c_str(), name.c_str()))
        Sys_ApplyIdentity();
}

// A file of three rows (one with a carriage return) and each row's name; quoted cells, a row of
// only a name, and a row whose platform and environment are unknown.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes rows = Fuzz_Bytes("other,KEY0,live,ps3\nmyrow,KEY1,dev,xenon\r\nlast,KEY2,cert,pc");
    const FuzzBytes odd = Fuzz_Bytes("\"quoted\",\"K,EY\",\"cert\",\"wiiu\"\nalone\nodd,KEY,moon,amiga\n");
    return {Fuzz_Join({Fuzz_Bytes("myrow"), rows}), Fuzz_Join({Fuzz_Bytes("last"), rows}),
            Fuzz_Join({Fuzz_Bytes("quoted"), odd}), Fuzz_Join({Fuzz_Bytes("alone"), odd}),
            Fuzz_Join({Fuzz_Bytes("odd"), odd})};
}
