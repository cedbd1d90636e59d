/*
 * Calls an address local when it starts with an accepted prefix; the slash ending each one keeps
 * longer host names from matching.
 */
#include "shell/origin.h"

namespace kestu::shell {

CallOrigin judge_origin(std::string_view url, std::span<const std::string> other_schemes) {
  bool local = url.starts_with(kLocalOrigin);
  for (const std::string& scheme : other_schemes)
    local = local || url.starts_with("http://" + scheme + ".localhost/");
#ifdef KESTU_DEV_BUILD
  local = local || url.starts_with(kDevelopmentOrigin);
#endif
  return CallOrigin{local ? OriginKind::Local : OriginKind::Remote, std::string(url)};
}

}  // namespace kestu::shell
