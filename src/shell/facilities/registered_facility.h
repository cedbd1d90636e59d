// A facility that is registered by name, so that its settings section and its
// page commands have a home, but that has no behaviour of its own yet: it
// initialises without looking at its settings and answers no command.
#pragma once

#include <string_view>

#include "shell/facility.h"

namespace kestu::shell {

class RegisteredFacility : public Facility {
 public:
  explicit RegisteredFacility(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }
  Status initialize(App& /*app*/, const Json& /*settings*/) override { return {}; }

 private:
  std::string_view name_;
};

}  // namespace kestu::shell
