/*
 * Names the main thread, then returns run_program's result as exit code.
 */
#include <pthread.h>

#include "main/program.h"

int main(int argc, char** argv) {
  pthread_setname_np(pthread_self(), "main");
  return kestu::host::run_program(argc, argv);
}
