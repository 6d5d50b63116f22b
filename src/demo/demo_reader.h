#pragma once
// Reading a demo file: the header at the start of the first block, the next block into demo.msg
// and the footer behind it. Whatever the file holds that a recording could not have written is
// refused with a drop error ("EXE_ERR_INVALID_DEMO_FILE"), never trusted.

struct msg_t;

// Fills demo.header; bad game-type settings raise "EXE_GAMESETTINGS".
void Demo_ReadHeader(msg_t *msg);
// Reads and inflates the next block of demo.file into demo.msg; zero words before it are padding.
void Demo_ReadNextBlock();
// Reads the footer into demo.footer from the open file, or from "%s.demo" of name when openFile is
// 0. False when the trailer cannot be read, or (own file only) when its version is not the
// header's; with an open file a version mismatch raises.
bool Demo_ReadFooter(const char *name, int openFile);
// From the start of demo.file: the first block, the header and the footer, leaving demo.msg and
// the file just after the header. False, after "ERROR: Error Reading footer\n", without a footer.
bool Demo_ReadHeaderAndFooter();
