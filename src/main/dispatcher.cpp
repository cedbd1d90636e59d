/*
 * Takes a call from name to answer: match the row, decode its arguments, run its body, then
 * resolve or reject the reply. Main-thread rows do this before dispatch_command returns, the
 * others inside a job that owns the call.
 */
#include "main/dispatcher.h"

#include <utility>

#include "main/command_table.h"
#include "main/ordered_worker.h"
#include "shell/async_runtime.h"

namespace kestu::host {
namespace {

// Decodes the row's arguments, then runs its body; the first failing argument
// decides the rejection and the body does not run.
Answer decode_and_run(const CommandRow& row, shell::App& app, const shell::Invoke& call) {
  BodyCall body_call;
  body_call.app = &app;
  // Checked before decoding, so missing state is reported even when an argument is bad too.
  if (row.context == HostContext::DeepLinks) {
    body_call.deep_links = app.state<DeepLinks>();
    if (body_call.deep_links == nullptr) {
      return fail("state `DeepLinks` is not managed for command `" + std::string(row.name) + "`");
    }
  }
  auto args = decode_arguments(row, call);
  if (!args) return std::move(args).take_error();
  body_call.args = std::move(args).value();
  return row.body(body_call);
}

void answer(const shell::Reply& reply, Answer result) {
  if (result) {
    reply.resolve(std::move(result).value());
  } else {
    reply.reject(shell::Json(result.error()));
  }
}

}  // namespace

Result<std::vector<ArgValue>> decode_arguments(const CommandRow& row, const shell::Invoke& call) {
  std::vector<ArgValue> args;
  args.reserve(row.args.size());
  for (const auto& spec : row.args) {
    auto value = decode_argument(call.payload, row.name, spec, call.payload_text);
    if (!value) return std::move(value).take_error();
    args.push_back(std::move(value).value());
  }
  return args;
}

bool dispatch_command(shell::Invoke call) {
  auto id = match_command(call.name);
  if (!id) return false;
  const CommandRow& row = command_table()[static_cast<std::size_t>(*id)];
  // A known name without a body is treated like an unknown one: false, with no reply sent.
  if (row.body == nullptr) return false;

  // Copied before the move below empties call; it is needed if the job cannot be started.
  if (row.runs != Runs::MainThread) {
    // The whole call moves into the job undecoded; nothing waits for it.
    const shell::Reply reply = call.reply;
    // Capturing row by reference is fine because the table is a namespace-scope constant that
    // outlives this call. The application handle is taken inside the job, from the call it owns.
    auto job = [&row, call = std::move(call)]() {
      shell::App app = shell::app_of(call);
      answer(call.reply, decode_and_run(row, app, call));
    };
    Status started = row.runs == Runs::AsyncTask
                         ? shell::AsyncRuntime::instance().spawn(std::move(job))
                         : OrderedWorker::vault().post(std::move(job));
    // A job that was refused never runs and so cannot answer; the kept reply carries the start
    // error instead. The result is still true, because the call has been answered.
    if (!started) answer(reply, std::move(started).take_error());
    return true;
  }
  shell::App app = shell::app_of(call);
  answer(call.reply, decode_and_run(row, app, call));
  return true;
}

}  // namespace kestu::host
