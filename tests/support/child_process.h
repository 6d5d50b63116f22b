#pragma once
// Runs a test's body in a child process: for what a process does once (the server and database
// threads are created once per process) and what must not reach the test process. The child is
// the test binary run again for this test alone, so it starts from a fresh process; its
// failures are reported by the parent.
#include <functional>

void InChild(const std::function<void()> &body);
