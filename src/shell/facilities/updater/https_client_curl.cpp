/*
 * Runs one blocking HTTPS GET through libcurl's easy interface and gathers a success answer's body
 * in memory. https_get configures a handle and keeps a Transfer on its own stack. While
 * curl_easy_perform runs, curl hands each piece of body to on_write, and the first piece makes
 * begin_body read the status and decide whether the body counts. Afterwards https_get turns curl's
 * result code, the status and the Transfer's flags into an error or a response. Progress callbacks
 * run on the calling thread.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "shell/facilities/updater/https_client.h"

namespace kestu::shell::updater {
namespace {

struct EasyFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A sixth redirect in a row is not followed: the transfer ends with an error.
constexpr long kMaxRedirects = 5;

// State of one transfer, seen by the write callback.
struct Transfer {
  CURL* curl = nullptr;
  const HttpsRequest* request = nullptr;
  const HttpsProgress* progress = nullptr;
  std::vector<std::uint8_t> body;
  // Still true after the transfer if no body arrived; https_get then calls begin_body itself.
  bool first_write = true;
  bool success_status = false;
  bool over_cap = false;
};

bool is_success(long status) {
  return status >= 200 && status < 300;
}

// Called once the answer's headers are in: only a success answer's body is
// kept and reported; the body of any other status is dropped.
void begin_body(Transfer& t) {
  t.first_write = false;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  t.success_status = is_success(status);
  if (!t.success_status || !t.progress || !t.progress->started) return;
  // curl reports -1 when the server announced no length, which becomes an empty optional; an
  // announced 0 stays 0.
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.progress->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.first_write) begin_body(t);
  // Claiming the bytes as consumed lets the transfer end normally, so a 404 with a body comes back
  // as a response and not as a write error.
  if (!t.success_status) return n;
  // The cap is inclusive: with max_body 10 and 8 bytes held, 2 more are kept, while 3 more stop
  // the transfer.
  if (t.body.size() + n > t.request->max_body) {
    t.over_cap = true;
    return 0;  // anything but n ends the transfer
  }
  t.body.insert(t.body.end(), data, data + n);
  if (t.progress && t.progress->chunk) t.progress->chunk(n);
  return n;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsClientOptions& options,
                                const HttpsProgress* progress) {
  init_curl_once();
  std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) return fail("could not start an HTTP transfer");
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, ListFree> headers;
  for (const auto& header : request.headers) {
    // On failure the append returns null and leaves the old list intact, so headers still owns and
    // frees it.
    curl_slist* list = curl_slist_append(headers.get(), header.c_str());
    if (!list) return fail("could not start an HTTP transfer");
    (void)headers.release();  // list now owns the earlier entries
    headers.reset(list);
  }

  Transfer transfer{.curl = c, .request = &request, .progress = progress};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // called from many threads
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects have their own protocol list, and curl's default for it also permits plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // This sets the lowest version accepted; TLS 1.3 can still be negotiated.
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name; the peer check above covers the
  // chain.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file->c_str());
    // Without this, curl's default certificate directory could still add the system's authorities
    // to those in ca_file.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  if (!options.user_agent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  // curl keeps the pointer without copying the list, so headers must live until the transfer is
  // over.
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Zero here selects curl's built-in connect limit, whereas zero for the total time below means
  // no limit.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
  // Lets curl refuse an announced length over the cap before the body is read; on_write counts the
  // bytes that really arrive.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Tested before the general failure, since a stop by on_write reaches here as a plain write
  // error that would hide the reason.
  if (code == CURLE_FILESIZE_EXCEEDED || transfer.over_cap)
    return fail("the answer is larger than " + std::to_string(request.max_body) + " bytes");
  if (code != CURLE_OK)
    return fail(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
  // A success answer without a body still starts and ends.
  if (transfer.first_write && is_success(status)) begin_body(transfer);
  if (is_success(status) && progress && progress->finished) progress->finished();

  HttpsResponse response;
  response.status = status;
  if (is_success(status)) response.body = std::move(transfer.body);
  return response;
}

}  // namespace kestu::shell::updater
