#pragma once
// The online library's start-up entry, called once by the game's online base layer before
// anything else of the library.
class bdCore {
public:
    // The first call installs the default allocation hooks when asked and marks the library
    // initialised; every later call only warns.
    static void init(bool installDefaultAllocator);
};
