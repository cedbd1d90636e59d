// The real program: the GTK backend and the web client packed into the executable.
#pragma once

namespace kestu::host {

int run_program(int argc, char** argv);

}  // namespace kestu::host
