#include "main/program.h"

// The main thread is left unnamed on purpose. On Linux its name is the
// process's own: ps, pgrep and system monitors show it for the whole program,
// and every thread started from it begins with it. Debuggers tell the main
// thread apart as the one whose id is the process's.
int main(int argc, char** argv) { return kestu::host::run_program(argc, argv); }
