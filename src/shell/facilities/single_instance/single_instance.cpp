/*
 * Substitutes a flush and exit for an empty callback, so initialize can call on_handed_over_
 * without checking it first.
 */
#include "shell/facilities/single_instance/single_instance.h"

#include <cstdio>
#include <cstdlib>

namespace kestu::shell::single_instance {

std::function<void()> SingleInstanceFacility::or_exit(std::function<void()> on_handed_over) {
  if (on_handed_over) return on_handed_over;
  return [] {
    std::fflush(nullptr);
    std::exit(0);
  };
}

}  // namespace kestu::shell::single_instance
