#pragma once

#include <nlohmann/json.hpp>

namespace kestu::shell {
using Json = nlohmann::json;
}
