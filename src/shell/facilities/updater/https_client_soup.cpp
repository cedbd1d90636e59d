// https_get over libsoup 3 and GLib's TLS: the HTTP stack the web view has
// loaded already, so the updater adds no libraries of its own to the start.
//
// Each call runs on the calling (blocking-pool) thread with a main context of
// its own, pushed for the call's length: libsoup's async API and the timers
// that enforce the time limits all run there, never on the program's main
// loop. Every asynchronous step is awaited before the call returns, so no
// callback outlives the exchange.
#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/facilities/updater/https_client.h"

namespace kestu::shell::updater {
namespace {

// follow() compares before it counts, so five redirects are followed and a sixth is an error: at
// most six requests for one call.
constexpr int kMaxRedirects = 5;
constexpr std::size_t kReadStep = 64 * 1024;
// As libsoup parses addresses itself.
constexpr auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// unique_ptr calls its deleter only for a non-null pointer, so these deleters need no null check
// of their own.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

bool is_success(long status) {
  return status >= 200 && status < 300;
}

// The statuses a client follows when they carry a Location.
bool is_followed_redirect(long status) {
  // 304 is left out: it falls through to on_answer() as a plain answer with an empty body, as does
  // any redirect status without a Location.
  return (status >= 300 && status <= 303) || status == 307 || status == 308;
}

enum class Hop { First, Redirect };

std::string scheme_error(Hop hop, GUri* uri) {
  return std::string(hop == Hop::First ? "the address" : "a redirect") + " asks for \"" +
         g_uri_get_scheme(uri) + "\": only https is allowed";
}

// A time limit on the exchange's context: calls `on_expiry` once it runs
// out, unless disarmed or pushed back before.
class Deadline {
 public:
  // The source keeps the raw address of this object, so a Deadline must stay where it was built;
  // that is why copying is deleted.
  Deadline(GMainContext* context, std::function<void()> on_expiry)
      : on_expiry_(std::move(on_expiry)) {
    // Without prepare and check functions the source is driven by its ready time alone, and -1
    // means never.
    static GSourceFuncs funcs = {nullptr, nullptr, &Deadline::dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_set_callback(source_, &Deadline::expired, this, nullptr);
    g_source_set_ready_time(source_, -1);
    g_source_attach(source_, context);
  }
  ~Deadline() {
    // Destroying detaches the source from the context, so expired() can't run on a dead object;
    // the unref then drops the reference from g_source_new.
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // From now; zero seconds means no limit.
  void arm(std::chrono::seconds limit) {
    if (limit.count() <= 0) return disarm();
    // Ready times use the monotonic clock in microseconds: 15 seconds is now + 15,000,000. Arming
    // again overwrites the earlier time, which is how a limit is pushed back.
    g_source_set_ready_time(source_, g_get_monotonic_time() + limit.count() * G_USEC_PER_SEC);
  }
  void disarm() { g_source_set_ready_time(source_, -1); }

 private:
  static gboolean dispatch(GSource* source, GSourceFunc callback, gpointer data) {
    // A ready time left in the past would fire again on every turn of the loop. It is cleared
    // before the callback, so a time set by the callback would survive.
    g_source_set_ready_time(source, -1);
    return callback(data);
  }
  static gboolean expired(gpointer self) {
    static_cast<Deadline*>(self)->on_expiry_();
    // Removing the source here would make a later arm() do nothing; it stays attached but idle.
    return G_SOURCE_CONTINUE;
  }
  std::function<void()> on_expiry_;
  GSource* source_ = nullptr;
};

// One GET with its redirects, run as a chain of callbacks: send() leads to on_sent() and
// on_answer(), which either goes round again through follow() or reads the body with read_more()
// and on_read(). At most one send or read is pending at a time, and the chain ends when finish()
// sets outcome_. The callbacks hold a raw pointer to this object.
class Exchange {
 public:
  Exchange(const HttpsRequest& request, const HttpsClientOptions& options,
           const HttpsProgress* progress)
      : request_(request), options_(options), progress_(progress), context_(g_main_context_new()) {
    // This must come before make_session(): libsoup and GIO deliver their callbacks to the context
    // that is the thread's default when the work is started.
    g_main_context_push_thread_default(context_);
  }
  ~Exchange() {
    // Closing what is left may still post work to the context: run it here.
    stream_.reset();
    message_.reset();
    // The deadlines go before the loop below, so none can expire there and reach for the
    // cancellable that is already released. They are null if run() failed early.
    deadlines_.reset();
    if (session_) soup_session_abort(session_.get());
    session_.reset();
    cancellable_.reset();
    while (g_main_context_iteration(context_, FALSE)) {
    }
    // The pop must happen on the thread that pushed, so an Exchange is created, run and destroyed
    // on one thread.
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  Result<HttpsResponse> run() {
    if (auto made = make_session(); !made) return std::move(made).take_error();
    ErrorPtr error;
    GError* raw = nullptr;
    UriPtr uri(g_uri_parse(request_.url.c_str(), kUriFlags, &raw));
    error.reset(raw);
    if (!uri) return fail("not a valid address: " + request_.url);
    if (g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") != 0)
      return fail(scheme_error(Hop::First, uri.get()));

    // The cancellable and the deadlines must exist before send(), which uses both. The total limit
    // is armed only here and so spans all redirects; connect starts anew with each request, and
    // stall with each answer and chunk.
    cancellable_.reset(g_cancellable_new());
    deadlines_ = std::make_unique<Deadlines>(context_, *this);
    deadlines_->total.arm(request_.total_timeout);
    deadlines_->stall.arm(request_.stall_timeout);
    // A malformed header makes send() set outcome_ at once, and the loop below is then never
    // entered.
    send(std::move(uri));
    while (!outcome_) g_main_context_iteration(context_, TRUE);
    if (!outcome_->ok()) return Err{outcome_->error()};

    HttpsResponse response;
    response.status = status_;
    if (is_success(status_)) response.body = std::move(body_);
    return response;
  }

 private:
  struct Deadlines {
    Deadlines(GMainContext* context, Exchange& exchange)
        : connect(
              context,
              [e = &exchange] { e->give_up("could not connect", e->request_.connect_timeout); }),
          total(context,
                [e = &exchange] { e->give_up("no complete answer", e->request_.total_timeout); }),
          stall(context,
                [e = &exchange] { e->give_up("nothing arrived", e->request_.stall_timeout); }) {}
    Deadline connect, total, stall;
  };

  Status make_session() {
    session_.reset(soup_session_new());
    // The body as the server sent it, without asking for compression.
    soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_CONTENT_DECODER);
    soup_session_set_timeout(session_.get(), 0);  // the deadlines below rule
    if (!options_.user_agent.empty())
      soup_session_set_user_agent(session_.get(), options_.user_agent.c_str());
    if (options_.ca_file) {
      GError* raw = nullptr;
      GObjectPtr<GTlsDatabase> database(g_tls_file_database_new(options_.ca_file->c_str(), &raw));
      ErrorPtr error(raw);
      if (!database)
        return fail("cannot read the certificates in " + *options_.ca_file + ": " +
                    (error ? error->message : "unknown error"));
      // The session takes its own reference, so the local one may end with this block.
      soup_session_set_tls_database(session_.get(), database.get());
    }
    return {};
  }

  // A limit ran out: whatever step is waiting ends with this error.
  void give_up(const char* what, std::chrono::seconds limit) {
    // The first limit to run out gives the error text; another one expiring before the cancelled
    // step has ended changes nothing.
    if (limit_hit_) return;
    limit_hit_ = std::string(what) + " within " + std::to_string(limit.count()) + " seconds";
    // Cancelling does not set outcome_. The pending step first ends with an error, its callback
    // calls fail_with(), and only then does run() leave its loop, so no operation is left behind.
    g_cancellable_cancel(cancellable_.get());
  }

  // Setting outcome_ stops the loop in run(), so a caller must start no further step after this.
  void finish(Status outcome) { outcome_ = std::move(outcome); }

  void fail_with(GError* error) {
    // After a cancel, GLib's own error says only that the operation was cancelled, so the recorded
    // reason goes first.
    if (limit_hit_) return finish(fail(*limit_hit_));
    if (refusal_) return finish(fail(*refusal_));
    finish(fail(error ? error->message : "the transfer failed"));
  }

  // One request of the chain: the first address, then each redirect's.
  void send(UriPtr uri) {
    message_.reset(soup_message_new_from_uri(SOUP_METHOD_GET, uri.get()));
    // Left to itself libsoup would follow redirects, past the https check and the count in
    // follow().
    soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_.get());
    for (const auto& header : request_.headers) {
      const auto colon = header.find(':');
      if (colon == std::string::npos) return finish(fail("not a header: " + header));
      std::string name = header.substr(0, colon);
      // For "Accept: text/plain" the colon is at 6 and the value starts at 8. A header with
      // nothing after the colon is sent with an empty value.
      const auto value_at = header.find_first_not_of(" \t", colon + 1);
      std::string value = value_at == std::string::npos ? "" : header.substr(value_at);
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    g_signal_connect(message_.get(), "network-event", G_CALLBACK(&Exchange::on_network_event),
                     this);
    // The swapped form passes this object as the first argument, as on_connected() expects. The
    // signal also covers a request that needed no new connection; disarming twice does no harm.
    g_signal_connect_swapped(message_.get(), "wrote-headers", G_CALLBACK(&Exchange::on_connected),
                             this);
    deadlines_->connect.arm(request_.connect_timeout);
    soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                            &Exchange::on_sent, this);
  }

  static void on_network_event(SoupMessage*, GSocketClientEvent event, GIOStream* connection,
                               gpointer data) {
    auto& self = *static_cast<Exchange*>(data);
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKED) self.check_tls(connection);
    if (event == G_SOCKET_CLIENT_COMPLETE) on_connected(&self);
  }

  static void on_connected(gpointer data) {
    static_cast<Exchange*>(data)->deadlines_->connect.disarm();
  }

  // TLS 1.2 or later; the request is not written before this has run.
  void check_tls(GIOStream* connection) {
    if (!G_IS_TLS_CONNECTION(connection)) return;
    const auto version = g_tls_connection_get_protocol_version(G_TLS_CONNECTION(connection));
    // A list of accepted versions: an unknown one, or one GLib adds later, is refused until it is
    // named here.
    if (version == G_TLS_PROTOCOL_VERSION_TLS_1_2 || version == G_TLS_PROTOCOL_VERSION_TLS_1_3)
      return;
    // Set before the cancel, so that fail_with() finds the reason.
    refusal_ = "the server does not offer TLS 1.2 or later";
    g_cancellable_cancel(cancellable_.get());
  }

  static void on_sent(GObject*, GAsyncResult* result, gpointer data) {
    auto& self = *static_cast<Exchange*>(data);
    GError* raw = nullptr;
    GObjectPtr<GInputStream> stream(soup_session_send_finish(self.session_.get(), result, &raw));
    ErrorPtr error(raw);
    if (!stream) return self.fail_with(error.get());
    // The wait for the headers used up part of this limit; the body starts with a full one.
    self.deadlines_->stall.arm(self.request_.stall_timeout);
    self.stream_ = std::move(stream);
    self.on_answer();
  }

  void on_answer() {
    status_ = soup_message_get_status(message_.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(message_.get());
    const char* location = soup_message_headers_get_one(headers, "Location");
    if (is_followed_redirect(status_) && location != nullptr) return follow(location);
    // Any other status is the answer; only a success answer's body is kept.
    if (!is_success(status_)) return finish({});

    std::optional<std::uint64_t> length;
    // A chunked answer, for one, announces no length: progress then gets none, and the cap is
    // enforced only in on_read().
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
      length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    // Refused before any of the body is read; a length equal to the cap passes.
    if (length && *length > request_.max_body) return finish(over_cap());
    if (progress_ && progress_->started) progress_->started(length);
    read_more();
  }

  void follow(const char* location) {
    if (redirects_ == kMaxRedirects)
      return finish(fail("more than " + std::to_string(kMaxRedirects) + " redirects"));
    ++redirects_;
    GError* raw = nullptr;
    // A relative Location is resolved against the current address: from /a/b, "c" gives /a/c on
    // the same host. Both the base and the location text belong to message_, so they are used
    // before send() replaces it.
    UriPtr next(
        g_uri_parse_relative(soup_message_get_uri(message_.get()), location, kUriFlags, &raw));
    ErrorPtr error(raw);
    if (!next) return finish(fail(std::string("not a valid redirect address: ") + location));
    // A Location may be absolute and name any scheme, so each hop is checked again.
    if (g_ascii_strcasecmp(g_uri_get_scheme(next.get()), "https") != 0)
      return finish(fail(scheme_error(Hop::Redirect, next.get())));
    // The redirect's own body is not wanted; dropping the connection is
    // cheaper than reading it.
    soup_session_abort(session_.get());
    stream_.reset();
    send(std::move(next));
  }

  // The next read starts only after on_read() has copied the last chunk, so the one buffer is
  // enough.
  void read_more() {
    g_input_stream_read_async(stream_.get(), chunk_.get(), kReadStep, G_PRIORITY_DEFAULT,
                              cancellable_.get(), &Exchange::on_read, this);
  }

  static void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
    auto& self = *static_cast<Exchange*>(data);
    GError* raw = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &raw);
    ErrorPtr error(raw);
    if (n < 0) return self.fail_with(error.get());
    if (n == 0) {
      if (self.progress_ && self.progress_->finished) self.progress_->finished();
      return self.finish({});
    }
    const auto length = static_cast<std::size_t>(n);
    // Checked before the insert, so body_ never grows past the cap: with a cap of 100 and 80 held,
    // a chunk of 30 is refused, one of 20 passes.
    if (self.body_.size() + length > self.request_.max_body) return self.finish(self.over_cap());
    self.body_.insert(self.body_.end(), self.chunk_.get(), self.chunk_.get() + length);
    self.deadlines_->stall.arm(self.request_.stall_timeout);
    if (self.progress_ && self.progress_->chunk) self.progress_->chunk(length);
    self.read_more();
  }

  Err over_cap() const {
    return fail("the answer is larger than " + std::to_string(request_.max_body) + " bytes");
  }

  // The request, options and progress are borrowed and must outlive the exchange, which
  // https_get() ensures by finishing it within the call.
  const HttpsRequest& request_;
  const HttpsClientOptions& options_;
  const HttpsProgress* progress_;
  GMainContext* context_;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<SoupMessage> message_;
  GObjectPtr<GInputStream> stream_;
  std::unique_ptr<Deadlines> deadlines_;
  std::optional<Status> outcome_;
  std::optional<std::string> limit_hit_;
  std::optional<std::string> refusal_;
  int redirects_ = 0;
  long status_ = 0;
  std::vector<std::uint8_t> body_;
  std::unique_ptr<std::uint8_t[]> chunk_ =
      std::make_unique_for_overwrite<std::uint8_t[]>(kReadStep);
};

}  // namespace

Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsClientOptions& options,
                                const HttpsProgress* progress) {
  // The temporary is destroyed once the result is built, so its cleanup also runs on the calling
  // thread before the return.
  return Exchange(request, options, progress).run();
}

}  // namespace kestu::shell::updater
