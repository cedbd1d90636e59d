// A streaming reader of `allowed`: it follows the JSON events in document order,
// so the first fault in reading order decides the reason, and a key given twice
// is seen before any parser merges it.
#include <optional>

#include "irc/allowed.h"

namespace kestu::irc {
namespace {

using json = nlohmann::json;

// One value as the reader meets it; containers only by their kind.
struct Seen {
  enum class Kind { Null, Boolean, Signed, Unsigned, Float, String, Binary, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  std::string text;  // string value, or the float as written

  // Words the value for the error texts: scalars with their content, containers and binary by kind
  // alone.
  std::string describe() const {
    switch (kind) {
      case Kind::Null:
        return "null";
      case Kind::Boolean:
        return std::string("boolean `") + (boolean ? "true" : "false") + "`";
      case Kind::Signed:
        return "integer `" + std::to_string(signed_value) + "`";
      case Kind::Unsigned:
        return "integer `" + std::to_string(unsigned_value) + "`";
      case Kind::Float:
        return "floating point `" + text + "`";
      case Kind::String:
        // Dumping as JSON adds the quotes and escapes control characters. The replace handler puts
        // U+FFFD for invalid UTF-8, where the default one would throw.
        return "string " + json(text).dump(-1, ' ', false, json::error_handler_t::replace);
      case Kind::Binary:
        return "byte array";
      case Kind::Array:
        return "sequence";
      case Kind::Object:
        return "map";
    }
    return "value";
  }
  bool is_container() const { return kind == Kind::Array || kind == Kind::Object; }
};

// A state machine over the JSON events. Top waits for the outer array and Records for a record or
// the end. A record is read either in RecordArray, counted by index_, or by turns in RecordKey and
// RecordValue. Skip swallows a nested container that nobody needs and then goes back to resume_. A
// handler returns false only through fail_with, so a stopped read has a stored reason.
class AllowedReader final : public nlohmann::json_sax<json> {
 public:
  // The walker of a parsed value asks this so it need not descend into values
  // that are skipped whole (unknown keys, surplus array elements).
  bool skips_next_value() const {
    // These are the two cases in which on_value calls skip; the conditions must change together.
    return (state_ == State::RecordArray && index_ >= 3) ||
           (state_ == State::RecordValue && field_ == Field::Other);
  }
  bool failed() const { return error_.has_value(); }
  bool done() const { return state_ == State::Done; }
  // Only valid when failed(): without an error the optional is empty.
  const std::string& error() const { return *error_; }
  std::vector<Permitido> take_records() { return std::move(records_); }

  // A value stood in for without its content; only valid when skips_next_value().
  bool skipped_value() { return after_value(); }

  bool null() override { return on_value(Seen{}); }
  bool boolean(bool v) override {
    Seen s{Seen::Kind::Boolean};
    s.boolean = v;
    return on_value(s);
  }
  bool number_integer(number_integer_t v) override {
    Seen s{Seen::Kind::Signed};
    s.signed_value = v;
    return on_value(s);
  }
  bool number_unsigned(number_unsigned_t v) override {
    Seen s{Seen::Kind::Unsigned};
    s.unsigned_value = v;
    return on_value(s);
  }
  bool number_float(number_float_t, const string_t& written) override {
    Seen s{Seen::Kind::Float};
    // The written form is kept instead of the number, so the error can repeat 6667.0 as it stood
    // in the text.
    s.text = written;
    return on_value(s);
  }
  bool string(string_t& v) override {
    Seen s{Seen::Kind::String};
    s.text = v;
    return on_value(s);
  }
  bool binary(binary_t&) override { return on_value(Seen{Seen::Kind::Binary}); }
  bool start_object(std::size_t) override { return on_value(Seen{Seen::Kind::Object}); }
  bool start_array(std::size_t) override { return on_value(Seen{Seen::Kind::Array}); }

  bool key(string_t& k) override {
    // Keys inside a skipped value do not count, so a nested "host" is no duplicate.
    if (state_ == State::Skip) return true;
    // Only a record object reports keys here.
    Field f = Field::Other;
    if (k == "host") f = Field::Host;
    if (k == "port") f = Field::Port;
    if (k == "tls") f = Field::Tls;
    // A filled optional means the key was already taken in this record. The test comes before the
    // second value is read, so {"host":"a","host":1} fails as a duplicate and not for its type.
    // Unknown keys may repeat.
    if ((f == Field::Host && host_) || (f == Field::Port && port_) || (f == Field::Tls && tls_)) {
      return fail_with("duplicate field `" + k + "`");
    }
    field_ = f;
    state_ = State::RecordValue;
    return true;
  }

  // Missing keys are reported in the fixed order host, port, tls, so {} names `host`.
  bool end_object() override {
    if (state_ == State::Skip) return leave_skipped_container();
    // Only a record object ends here.
    if (!host_) return fail_with("missing field `host`");
    if (!port_) return fail_with("missing field `port`");
    if (!tls_) return fail_with("missing field `tls`");
    finish_record();
    return true;
  }

  // Three kinds of array end here: one inside a skipped value, the outer list and a record written
  // as an array.
  bool end_array() override {
    if (state_ == State::Skip) return leave_skipped_container();
    if (state_ == State::Records) {
      state_ = State::Done;
      return true;
    }
    // The end of a record array.
    if (index_ < 3) {
      return fail_with("invalid length " + std::to_string(index_) +
                       ", expected struct Permitido with 3 elements");
    }
    // Surplus elements were skipped but still counted, so the message gives the full length:
    // ["a",1,true,0,0] is refused with 5.
    if (index_ > 3) {
      return fail_with("invalid length " + std::to_string(index_) +
                       ", expected fewer elements in array");
    }
    finish_record();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return fail_with(e.what());
  }

 private:
  enum class State { Top, Records, RecordArray, RecordKey, RecordValue, Skip, Done };
  enum class Field { Host, Port, Tls, Other };

  bool fail_with(std::string reason) {
    // The first reason stands; a later one never replaces it.
    if (!error_) error_ = std::move(reason);
    return false;
  }

  bool on_value(const Seen& v) {
    switch (state_) {
      case State::Top:
        if (v.kind != Seen::Kind::Array) return invalid_type(v, "a sequence");
        state_ = State::Records;
        return true;
      case State::Records:
        // finish_record moves the host's text out but leaves the optionals filled. Without this
        // reset the next record's keys would be refused as duplicates.
        host_.reset(), port_.reset(), tls_.reset();
        if (v.kind == Seen::Kind::Array) {
          state_ = State::RecordArray;
          index_ = 0;
          return true;
        }
        if (v.kind == Seen::Kind::Object) {
          state_ = State::RecordKey;
          return true;
        }
        return invalid_type(v, "struct Permitido");
      case State::RecordArray:
        if (index_ >= 3) return skip(v);
        // Position picks the field, and the element then passes the same checks as a keyed value.
        return take_field(index_ == 0 ? Field::Host : index_ == 1 ? Field::Port : Field::Tls, v);
      case State::RecordValue:
        if (field_ == Field::Other) return skip(v);
        return take_field(field_, v);
      case State::Skip:
        // Scalars inside a skipped value change nothing; containers are counted so that the
        // matching end can be found.
        if (v.is_container()) ++skip_depth_;
        return true;
      // Events in proper order bring no value in these states: a key or an end comes first, or the
      // list is already closed.
      case State::RecordKey:
      case State::Done:
        break;
    }
    return fail_with("unexpected value");
  }

  bool take_field(Field f, const Seen& v) {
    switch (f) {
      case Field::Host:
        if (v.kind != Seen::Kind::String) return invalid_type(v, "a string");
        host_ = v.text;
        break;
      case Field::Port:
        // The parser reports non-negative integers as unsigned and negative ones as signed. So
        // 65535 is taken, 65536 and -1 are invalid values, and "6667" or 6667.0 is an invalid
        // type.
        if (v.kind == Seen::Kind::Unsigned && v.unsigned_value <= 0xFFFF) {
          port_ = static_cast<std::uint16_t>(v.unsigned_value);
        } else if (v.kind == Seen::Kind::Unsigned || v.kind == Seen::Kind::Signed) {
          return fail_with("invalid value: " + v.describe() + ", expected u16");
        } else {
          return invalid_type(v, "u16");
        }
        break;
      case Field::Tls:
        if (v.kind != Seen::Kind::Boolean) return invalid_type(v, "a boolean");
        tls_ = v.boolean;
        break;
      case Field::Other:
        break;
    }
    return after_value();
  }

  // Passes over one value of any depth. For {"x":[{"a":1}]} the depth goes 1 at the array, 2 at
  // the object, then back to 1 and 0, where the whole array counts as the one value of "x".
  bool skip(const Seen& v) {
    if (!v.is_container()) return after_value();
    resume_ = state_;
    state_ = State::Skip;
    skip_depth_ = 1;
    return true;
  }

  bool leave_skipped_container() {
    if (--skip_depth_ > 0) return true;
    // Restored before after_value, which looks at the state to choose between counting an element
    // and waiting for a key.
    state_ = resume_;
    return after_value();
  }

  // Moves on once a record's element or key value has been taken.
  bool after_value() {
    if (state_ == State::RecordArray) {
      ++index_;
    } else {
      state_ = State::RecordKey;
    }
    return true;
  }

  bool invalid_type(const Seen& v, const char* expected) {
    return fail_with("invalid type: " + v.describe() + ", expected " + expected);
  }

  // Needs all three optionals filled. end_object checks them one by one; in end_array an index_ of
  // exactly 3 proves it.
  void finish_record() {
    records_.push_back(Permitido{std::move(*host_), *port_, *tls_});
    state_ = State::Records;
  }

  State state_ = State::Top;
  // Only meaningful during Skip: the state to return to.
  State resume_ = State::Top;
  Field field_ = Field::Other;
  // Elements of the current record array taken so far, skipped ones included.
  std::size_t index_ = 0;
  // Open containers within the skipped value, itself included.
  std::size_t skip_depth_ = 0;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::optional<bool> tls_;
  std::vector<Permitido> records_;
  std::optional<std::string> error_;
};

// Feeds a parsed value to the reader as the parser would have. Values that the
// reader skips are not entered, so the walk is at most three levels deep.
bool walk(const json& v, AllowedReader& reader) {
  // Asked before the type is looked at, so a deeply nested value under an unknown key costs no
  // recursion.
  if (reader.skips_next_value()) return reader.skipped_value();
  switch (v.type()) {
    case json::value_t::null:
      return reader.null();
    case json::value_t::boolean:
      return reader.boolean(v.get<bool>());
    case json::value_t::number_integer:
      return reader.number_integer(v.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return reader.number_unsigned(v.get<std::uint64_t>());
    case json::value_t::number_float:
      return reader.number_float(v.get<double>(), v.dump());
    case json::value_t::string: {
      // A copy, because the handler takes a reference it may change and the walked value is const.
      std::string s = v.get<std::string>();
      return reader.string(s);
    }
    case json::value_t::binary: {
      json::binary_t b = v.get_binary();
      return reader.binary(b);
    }
    case json::value_t::array:
      if (!reader.start_array(v.size())) return false;
      for (const json& element : v) {
        if (!walk(element, reader)) return false;
      }
      return reader.end_array();
    case json::value_t::object:
      if (!reader.start_object(v.size())) return false;
      // nlohmann's default object is sorted by key, so here the first fault is the first in key
      // order, not in the order of the original text.
      for (auto it = v.begin(); it != v.end(); ++it) {
        std::string k = it.key();
        if (!reader.key(k) || !walk(it.value(), reader)) return false;
      }
      return reader.end_object();
    case json::value_t::discarded:
      break;
  }
  // A discarded value is passed on as null.
  return reader.null();
}

Result<std::vector<Permitido>> finish(AllowedReader& reader) {
  // Tested before done(), as both can hold: in "[] x" the list closes properly and the text after
  // it then brings a parse error.
  if (reader.failed()) return fail(reader.error());
  if (!reader.done()) return fail("unexpected end of input");
  return reader.take_records();
}

}  // namespace

Result<std::vector<Permitido>> read_allowed(const nlohmann::json& value) {
  AllowedReader reader;
  // The result can be dropped because the reader keeps the error and the state that finish looks
  // at.
  walk(value, reader);
  return finish(reader);
}

Result<std::vector<Permitido>> read_allowed_json_text(std::string_view json_text) {
  AllowedReader reader;
  // Without exceptions: a syntax error reaches parse_error and ends the read.
  json::sax_parse(json_text.begin(), json_text.end(), &reader, json::input_format_t::json, true,
                  false);
  return finish(reader);
}

}  // namespace kestu::irc
