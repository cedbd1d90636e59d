// A small HTTPS GET client for the updater: https only (redirects too), TLS
// 1.2 or later against the system's certificate store, time limits and a cap
// on the body. Blocking: call it from the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kestu::shell::updater {

struct HttpsClientOptions {
  // Certificates in a PEM file that replace the system's store. Tests only:
  // the shipped program never sets it.
  std::optional<std::string> ca_file;
  std::string user_agent;
};

struct HttpsRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::seconds connect_timeout{15};
  // The whole exchange; zero for none (a download's length is not known).
  std::chrono::seconds total_timeout{0};
  // A transfer slower than one byte a second for this long is given up.
  std::chrono::seconds stall_timeout{60};
  // Answers with a longer body are refused; every caller sets it.
  std::size_t max_body = 0;
};

// What a download reports while the body of a success answer arrives.
struct HttpsProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
  // After the whole body of a success answer arrived.
  std::function<void()> finished;
};

struct HttpsResponse {
  long status = 0;
  std::vector<std::uint8_t> body;  // only for a 2xx status
};

// A failure to connect, a TLS or time-out failure, or a body over the cap
// is an error; any status the server answers is a response.
Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsClientOptions& options,
                                const HttpsProgress* progress = nullptr);

}  // namespace kestu::shell::updater
