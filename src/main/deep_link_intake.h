// Deep links from outside: the filter, the queue in DeepLinks, the handler of
// a later launch's links, and the page's take of the queue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/command_table.h"
#include "main/deep_links.h"
#include "shell/app.h"
#include "url/url.h"

namespace kestu::host {

// "https://" and the public web host, lower case, no trailing slash.
const std::string& public_web_origin();

// True when the text, with ASCII letters lower-cased, begins with
// "kestuapp://" or with the public web origin followed by "/c/".
bool is_accepted_deep_link(std::string_view text);

// Appends the accepted links' texts that are not queued yet, while fewer than
// MAX_DEEP_LINKS are; when one was appended, shows window "main" and tells
// its page with the event "deep-link" (null payload).
void queue_deep_links(const shell::App& app, const std::vector<url::Url>& links);

// The handler of "deep-link://new-url": payload is one JSON array of strings,
// each an absolute URL. Anything else is ignored as a whole.
void on_new_deep_links(const shell::App& app, const std::string& payload);

// Moves every queued text out, in arrival order, leaving the queue empty.
std::vector<std::string> take_deep_links(DeepLinks& links);

// The command table's body of "take_deep_links": a JSON array of strings.
Answer run_take_deep_links(BodyCall& call);

// Setup steps: subscribe on_new_deep_links to "deep-link://new-url", then
// queue the links the process was started with.
void listen_for_new_deep_links(const shell::App& app);
void queue_start_up_deep_links(const shell::App& app);

}  // namespace kestu::host
