/*
 * Keeps the start-at-sign-in command as a named value under the registry's Run key, for the whole
 * machine or for the current user. A second key, the startup approvals, can switch such a value
 * off without removing it, so is_enabled consults both keys and enable clears a switch-off after
 * writing. Reads go through read_value, which tells a missing key or value from an unreadable one;
 * errors from either root are passed up with the key's full name.
 */
#include "shell/facilities/autostart/run_key_entry.h"

namespace kestu::shell::autostart {
namespace {

using windows::KeyAccess;
using windows::KeyOpening;
using windows::RegistryRoot;
using Outcome = KeyOpening::Outcome;

// Lookups and removals cover both roots, because enable may have written to either, depending on
// the rights it ran with.
constexpr RegistryRoot kRoots[] = {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser};

std::string key_text(RegistryRoot root, std::string_view path) {
  return std::string(windows::root_name(root)) + "\\" + std::string(path);
}

// The C runtime's rules: backslashes count only before a double quote, where
// each is doubled and the quote takes one more.
std::string quoted_argument(std::string_view arg) {
  // Text without blanks or quotes is passed as it is, backslashes included; an empty argument
  // still gets "" so that it keeps its place.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning. For a\"b one is
    // pending at the quote, so 1 * 2 + 1 = 3 are written, giving a\\\"b; before an ordinary
    // character the count stays unchanged.
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

// A value read from a key that may be missing: nullopt for a missing key or
// value, an error for a key that cannot be read.
Result<std::optional<windows::RegistryValue>> read_value(windows::Registry& registry,
                                                         RegistryRoot root, std::string_view path,
                                                         std::string_view name) {
  auto opening = registry.open_key(root, path, KeyAccess::Read);
  // Checked before the key pointer, since a missing key also comes without one and would otherwise
  // be reported as a read failure.
  if (opening.outcome == Outcome::NotFound) return std::optional<windows::RegistryValue>();
  if (!opening.key) {
    return fail("cannot read " + key_text(root, path) + ": " + opening.error);
  }
  auto value = opening.key->value(name);
  if (!value) return fail("cannot read " + key_text(root, path) + ": " + value.error());
  return value;
}

}  // namespace

std::string run_command(std::string_view executable, const std::vector<std::string>& args) {
  // A Windows path holds no double quote, so the executable needs no escaping.
  std::string command = "\"" + std::string(executable) + "\"";
  for (const auto& arg : args) command += " " + quoted_argument(arg);
  return command;
}

// Only the lowest bit of the first byte decides: 3 means switched off, 2 does not. A value of
// another type or without data does not switch the entry off.
bool switched_off_by(const windows::RegistryValue& approval) {
  return approval.type == windows::kRegBinary && !approval.data.empty() &&
         (approval.data[0] & 1) != 0;
}

RunKeyEntry::RunKeyEntry(windows::Registry& registry, std::string name, std::string command)
    : registry_(registry), name_(std::move(name)), command_(std::move(command)) {}

Result<bool> RunKeyEntry::exists_under(RegistryRoot root) const {
  auto value = KESTU_TRY(read_value(registry_, root, kRunKey, name_));
  return value.has_value();
}

Result<bool> RunKeyEntry::switched_off_under(RegistryRoot root) const {
  auto approval = KESTU_TRY(read_value(registry_, root, kStartupApprovedRunKey, name_));
  return approval && switched_off_by(*approval);
}

Result<bool> RunKeyEntry::is_enabled() const {
  bool exists = false;
  // The read stands left of ||, so the second root is read even when the first holds the value; an
  // unreadable root therefore gives an error whichever root has the entry.
  for (auto root : kRoots) exists = KESTU_TRY(exists_under(root)) || exists;
  if (!exists) return false;
  for (auto root : kRoots) {
    // A switch-off under either root is enough, even if the value itself lies under the other.
    if (KESTU_TRY(switched_off_under(root))) return false;
  }
  return true;
}

// root serves only for the error text; the write goes to the key inside opening, so the caller
// must pass a matching pair.
Status RunKeyEntry::write_under(RegistryRoot root, KeyOpening opening) const {
  if (!opening.key) {
    return fail("cannot write the start-with-system entry under " + key_text(root, kRunKey) + ": " +
                opening.error);
  }
  auto data = windows::string_value(command_);
  if (!data) return fail("the start-with-system command is not UTF-8 text");
  auto written = opening.key->set_value(name_, *data);
  if (!written) {
    return fail("cannot write the start-with-system entry under " + key_text(root, kRunKey) + ": " +
                written.error());
  }
  return {};
}

Status RunKeyEntry::enable() const {
  // The machine's key is tried first, and only a denied access falls back to the current user. Any
  // other failed opening goes to write_under, which reports it as an error.
  auto machine = registry_.open_key(RegistryRoot::LocalMachine, kRunKey, KeyAccess::Write);
  if (machine.outcome == Outcome::AccessDenied) {
    KESTU_TRY_VOID(
        write_under(RegistryRoot::CurrentUser,
                    registry_.open_key(RegistryRoot::CurrentUser, kRunKey, KeyAccess::Write)));
  } else {
    KESTU_TRY_VOID(write_under(RegistryRoot::LocalMachine, std::move(machine)));
  }
  // Runs after the write, because a leftover switch-off would keep the new entry from starting.
  // Failure here is reported although the value has been written.
  for (auto root : kRoots) {
    if (!KESTU_TRY(switched_off_under(root))) continue;
    auto opening = registry_.open_key(root, kStartupApprovedRunKey, KeyAccess::Write);
    // A failed opening is turned into a Status, so that it and a failed deletion share the report
    // below.
    auto removed = opening.key ? opening.key->delete_value(name_) : Status(fail(opening.error));
    if (!removed) {
      return fail("the start-with-system entry stays switched off under " +
                  key_text(root, kStartupApprovedRunKey) + ": " + removed.error());
    }
  }
  return {};
}

// Deletes the value under each root that has it and succeeds when neither does. Startup approvals
// are left alone; enable removes a switch-off it finds later.
Status RunKeyEntry::disable() const {
  for (auto root : kRoots) {
    // Only a root that holds the value is opened for writing: the machine's
    // key refuses writes to most users, also when there is nothing to delete.
    if (!KESTU_TRY(exists_under(root))) continue;
    auto opening = registry_.open_key(root, kRunKey, KeyAccess::Write);
    auto removed = opening.key ? opening.key->delete_value(name_) : Status(fail(opening.error));
    if (!removed) {
      return fail("cannot remove the start-with-system entry under " + key_text(root, kRunKey) +
                  ": " + removed.error());
    }
  }
  return {};
}

}  // namespace kestu::shell::autostart
