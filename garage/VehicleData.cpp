#include "garage/VehicleData.h"

#include "platform/storage/NrbfStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <type_traits>

namespace backlot {

// Every saved field in declaration order. The save file's member order follows this list.
#define BACKLOT_RECORD_FIELDS(X) \
  X(DataFilesCreated)            \
  X(VehicleName)                 \
  X(price)                       \
  X(TopSpeed)                    \
  X(Class)                       \
  X(Breakes)                     \
  X(CompanyName)                 \
  X(MaxTorque)                   \
  X(transmissionType)            \
  X(Mileage)                     \
  X(SpeedValue)                  \
  X(AccelerationValue)           \
  X(HandlingValue)               \
  X(BodyColor)                   \
  X(RimColor)                    \
  X(hasVinyls)                   \
  X(hasSpoilers)                 \
  X(hasSkoopers)                 \
  X(SelectedWheel)               \
  X(vinylIsApplied)              \
  X(SpoilerIsApplied)            \
  X(SkooperIsApplied)            \
  X(isUnlocked)                  \
  X(SavedColor_index)            \
  X(SavedRimColor_index)         \
  X(SavedVinyl_index)            \
  X(SavedSpoiler_index)          \
  X(SavedSkooper_index)          \
  X(SavedRim_index)              \
  X(SavedTire_index)             \
  X(SavedTireWidth_index)        \
  X(UpgradesLevelsAdjusted)      \
  X(SpeedLevel)                  \
  X(AccelerationLevel)           \
  X(HandlingLevel)

namespace {

#define BACKLOT_NAME(n) std::string_view(#n),
constexpr std::array kFieldNames{BACKLOT_RECORD_FIELDS(BACKLOT_NAME)};
#undef BACKLOT_NAME
constexpr int kFieldCount = static_cast<int>(kFieldNames.size());
static_assert(kFieldCount == 35);

#define BACKLOT_ID(n) kField_##n,
enum FieldId : int { BACKLOT_RECORD_FIELDS(BACKLOT_ID) };
#undef BACKLOT_ID

// Calls f(name, member) for the field at `index`.
template <typename Record, typename F>
void VisitField(Record& r, int index, F&& f) {
  switch (index) {
#define BACKLOT_VISIT(n) \
  case kField_##n: return f(std::string_view(#n), r.n);
    BACKLOT_RECORD_FIELDS(BACKLOT_VISIT)
#undef BACKLOT_VISIT
    default: return;
  }
}

// Calls f(name, std::type_identity<type of the member>) for the field at `index`.
template <typename F>
void VisitFieldType(int index, F&& f) {
  switch (index) {
#define BACKLOT_VISIT_TYPE(n) \
  case kField_##n: return f(std::string_view(#n), std::type_identity<decltype(VehicleData::n)>{});
    BACKLOT_RECORD_FIELDS(BACKLOT_VISIT_TYPE)
#undef BACKLOT_VISIT_TYPE
    default: return;
  }
}

int FieldIndex(std::string_view name) {
  for (int i = 0; i < kFieldCount; ++i)
    if (kFieldNames[i] == name) return i;
  return -1;
}

template <typename T>
constexpr bool kIsEnum = std::is_enum_v<T>;

// What a field's value is read as.
enum class ValueKind : uint8_t { Flag, Whole, Real, Text };
template <typename T>
constexpr ValueKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return ValueKind::Flag;
  else if constexpr (std::is_same_v<T, float>) return ValueKind::Real;
  else if constexpr (std::is_same_v<T, int32_t> || kIsEnum<T>) return ValueKind::Whole;
  else return ValueKind::Text;  // the texts, and SelectedWheel (never read)
}
#define BACKLOT_KIND(n) KindOf<decltype(VehicleData::n)>(),
constexpr std::array kFieldKinds{BACKLOT_RECORD_FIELDS(BACKLOT_KIND)};
#undef BACKLOT_KIND

// --- writing ---------------------------------------------------------------------------------------

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto b = static_cast<uint8_t>(s[i]);
  size_t len;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  auto second = static_cast<uint8_t>(s[i + 1]);
  if (second < lo || second > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return 0;
  return len;
}

// A JSON string. Bytes that are not UTF-8 become U+FFFD, so the text always reads back.
void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20)
            out += fmt::format("\\u{:04x}", c);
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t len = Utf8SequenceLength(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  out += '"';
}

void AppendValue(std::string& out, bool v) { out += v ? "true" : "false"; }
void AppendValue(std::string& out, int32_t v) { out += fmt::format_int(v).c_str(); }
void AppendValue(std::string& out, float v) {
  if (std::isfinite(v))
    fmt::format_to(std::back_inserter(out), "{}", v);
  else
    out += "null";
}
void AppendValue(std::string& out, const std::string& v) { AppendString(out, v); }
void AppendValue(std::string& out, const TemplateRef& v) {
  if (!v) {
    out += "null";
    return;
  }
  out += "{\"template\":";
  AppendString(out, v.name);
  out += '}';
}
template <typename E>
  requires std::is_enum_v<E>
void AppendValue(std::string& out, E v) {
  AppendValue(out, static_cast<int32_t>(v));
}

// --- reading ---------------------------------------------------------------------------------------

// Bytes that stand for themselves inside a JSON string: printable ASCII but the quote and the
// backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// True when none of the eight bytes needs a closer look: no quote, backslash, control byte or byte
// of a multi-byte UTF-8 sequence. (May say false for a plain word; never true for one that is not.)
inline bool PlainWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  const uint64_t quote = w ^ (kOnes * '"'), slash = w ^ (kOnes * '\\');
  const uint64_t zeroQuote = (quote - kOnes) & ~quote, zeroSlash = (slash - kOnes) & ~slash;
  const uint64_t control = (w - kOnes * 0x20) & ~w;
  return ((zeroQuote | zeroSlash | control | w) & kHighs) == 0;
}

// Equality of two short texts without a call.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  auto differ = [&](size_t at, auto word) {
    decltype(word) x, y;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    return x != y;
  };
  if (n >= 8) {
    // Whole words, the last one overlapping the one before when the length is not a multiple of 8.
    for (size_t i = 0; i + 8 < n; i += 8)
      if (differ(i, uint64_t{})) return false;
    return !differ(n - 8, uint64_t{});
  }
  if (n >= 4) return !differ(0, uint32_t{}) && !differ(n - 4, uint32_t{});
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The open brackets of a value being skipped: the first few in place, deeper nesting on the heap.
class OpenBrackets {
 public:
  bool empty() const { return size_ == 0; }
  char back() const { return size_ <= kInPlace ? inPlace_[size_ - 1] : deeper_.back(); }
  void push(char c) {
    if (size_ < kInPlace)
      inPlace_[size_] = c;
    else
      deeper_.push_back(c);
    ++size_;
  }
  void pop() {
    if (size_ > kInPlace) deeper_.pop_back();
    --size_;
  }

 private:
  static constexpr size_t kInPlace = 32;
  char inPlace_[kInPlace];
  size_t size_ = 0;
  std::vector<char> deeper_;
};

// A strict JSON reader made for the record: one pass over the text, no tree. It accepts exactly
// the JSON grammar (white space, literals, numbers, strings with their escapes and UTF-8, nested
// values of any depth in unknown members) and keeps the value of each field that has a member.
// Nothing reaches a record until the whole text has been read: Commit() then writes the kept
// values, so a text that fails anywhere leaves the record as it was without a copy of it.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  bool Read() {
    // A byte-order mark before the text is allowed, as other JSON readers allow it.
    if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
    SkipSpace();
    if (p_ == end_) return Fail("the record text is empty");
    if (*p_ != '{') return Fail("the record text is not a JSON object");
    ++p_;
    SkipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
    } else {
      for (;;) {
        SkipSpace();
        if (p_ == end_ || *p_ != '"') return Syntax("a member name");
        int field;
        if (!Key(field)) return false;
        SkipSpace();
        if (!Member(field)) return false;
        if (p_ < end_ && *p_ == ',') {
          ++p_;
          continue;
        }
        SkipSpace();
        if (p_ == end_) return Syntax("',' or '}'");
        if (*p_ == ',') {
          ++p_;
          continue;
        }
        if (*p_ != '}') return Syntax("',' or '}'");
        ++p_;
        break;
      }
    }
    SkipSpace();
    if (p_ != end_) return Syntax("the end of the text");
    return true;
  }

  const std::string& Error() const { return error_; }

  // Writes the kept values into the record. Only for a text that Read() accepted.
  void Commit(VehicleData& record) const {
    // Room for the texts first, so the one step that can fail comes before any field changes.
#define BACKLOT_RESERVE(n) Reserve(record.n, kField_##n);
    BACKLOT_RECORD_FIELDS(BACKLOT_RESERVE)
#undef BACKLOT_RESERVE
#define BACKLOT_TAKE(n) Take(record.n, kField_##n);
    BACKLOT_RECORD_FIELDS(BACKLOT_TAKE)
#undef BACKLOT_TAKE
  }

 private:
  enum class Token { String, Number, True, False, Null, Nested };

  // A field's value as read, already of the field's type. A text is a piece of the record text,
  // or of decoded_ when it held escapes.
  struct Value {
    bool flag;
    int32_t whole;
    float real;
    bool decoded;
    size_t start, size;
  };

  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool Syntax(const char* expected) {
    return Fail(fmt::format("the record text is not valid JSON: {} expected at byte {}", expected, Offset()));
  }
  size_t Offset() const { return static_cast<size_t>(p_ - begin_); }

  [[gnu::always_inline]] void SkipSpace() {
    // The record's own texts hold no white space: one test for the common case.
    if (p_ < end_ && static_cast<uint8_t>(*p_) > ' ') return;
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  template <typename T>
  void Reserve(T& member, int field) const {
    if constexpr (std::is_same_v<T, std::string>)
      if (present_ >> field & 1) member.reserve(values_[field].size);
  }
  template <typename T>
  void Take(T& member, int field) const {
    if (!(present_ >> field & 1)) return;
    const Value& v = values_[field];
    if constexpr (std::is_same_v<T, bool>)
      member = v.flag;
    else if constexpr (std::is_same_v<T, float>)
      member = v.real;
    else if constexpr (std::is_same_v<T, int32_t> || kIsEnum<T>)
      member = static_cast<T>(v.whole);
    else if constexpr (std::is_same_v<T, std::string>)
      member.assign((v.decoded ? decoded_.data() : begin_) + v.start, v.size);
  }

  // The member name at p_ (on its opening quote) and the ':' after it; `field` is the name's
  // field, or -1. Members mostly come in declaration order, so the bytes are first compared with
  // the next field's name as it is written.
  bool Key(int& field) {
    if (const int next = last_ + 1; next < kFieldCount) {
      const std::string_view name = kFieldNames[next];
      if (static_cast<size_t>(end_ - p_) >= name.size() + 3 && SameText(std::string_view(p_ + 1, name.size()), name) &&
          p_[name.size() + 1] == '"' && p_[name.size() + 2] == ':') {
        p_ += name.size() + 3;
        field = last_ = next;
        return true;
      }
    }
    std::string_view key;
    if (!Text(key, key_)) return false;
    field = Lookup(key);
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return Syntax("':' after a member name");
    ++p_;
    return true;
  }

  // The member's value: kept for its field when the name is a field, else checked and skipped.
  bool Member(int field) {
    if (field < 0 || field == kField_SelectedWheel) return SkipValue();
    if (p_ == end_) return Syntax("a value");
    // The values the record's writer writes, taken straight for the field's type; anything else
    // goes through the general reading below, which also gives the errors.
    Value& kept = values_[field];
    const uint64_t bit = uint64_t{1} << field;
    switch (kFieldKinds[field]) {
      case ValueKind::Whole:
        if (ShortWhole(kept.whole)) return present_ |= bit, true;
        break;
      case ValueKind::Real:
        if (int32_t w; ShortWhole(w)) {
          kept.real = static_cast<float>(static_cast<double>(w));
          return present_ |= bit, true;
        }
        break;
      case ValueKind::Flag:
        if (*p_ == 't' || *p_ == 'f') {
          kept.flag = *p_ == 't';
          if (!(kept.flag ? Literal("true") : Literal("false"))) return false;
          return present_ |= bit, true;
        }
        break;
      case ValueKind::Text:
        if (std::string_view text; *p_ == '"') {
          if (!Text(text, value_)) return false;
          Keep(kept, text);
          return present_ |= bit, true;
        }
        break;
    }
    return AnyValue(field);
  }

  // A text value for a field: where it lies in the record text, or a copy when it was decoded
  // into the scratch text (which the next value uses again).
  void Keep(Value& kept, std::string_view text) {
    kept.size = text.size();
    kept.decoded = text.data() == value_.data();
    if (!kept.decoded) {
      kept.start = static_cast<size_t>(text.data() - begin_);
    } else {
      kept.start = decoded_.size();
      decoded_.append(text);
    }
  }

  // A whole number of at most nine digits (so it fits in 32 bits) that ends where the number
  // token ends, read without moving p_ unless it is one.
  [[gnu::always_inline]] bool ShortWhole(int32_t& out) {
    const char* q = p_;
    const bool negative = *q == '-';
    q += negative;
    const char* digits = q;
    int32_t v = 0;
    while (q < end_ && q - digits < 9 && *q >= '0' && *q <= '9') v = v * 10 + (*q++ - '0');
    const ptrdiff_t count = q - digits;
    if (count == 0 || (count > 1 && *digits == '0')) return false;
    if (q < end_ && ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E')) return false;
    out = negative ? -v : v;
    p_ = q;
    return true;
  }

  // A member's value of any form, then checked against its field's type.
  bool AnyValue(int field) {
    char c = *p_;
    Token kind;
    double number = 0;
    bool integral = false;
    int64_t whole = 0;
    bool flag = false;
    std::string_view text;
    if (c == '"') {
      kind = Token::String;
      if (!Text(text, value_)) return false;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      kind = Token::Number;
      if (!Number(number, integral, whole)) return false;
    } else if (c == 't' || c == 'f') {
      kind = c == 't' ? Token::True : Token::False;
      flag = c == 't';
      if (!(flag ? Literal("true") : Literal("false"))) return false;
    } else if (c == 'n') {
      kind = Token::Null;
      if (!Literal("null")) return false;
    } else if (c == '{' || c == '[') {
      kind = Token::Nested;
      if (!SkipValue()) return false;
    } else {
      return Syntax("a value");
    }
    bool ok = true;
    Value& v = values_[field];
    VisitFieldType(field, [&](std::string_view name, auto type) {
      using T = typename decltype(type)::type;
      if constexpr (std::is_same_v<T, bool>) {
        if (kind == Token::True || kind == Token::False)
          v.flag = flag;
        else
          ok = WrongType(name, "true or false");
      } else if constexpr (std::is_same_v<T, float>) {
        // No game writes a value that is not finite; a float of the file that is not (null, or a
        // number beyond a float's range) makes the whole file unreadable.
        if (kind == Token::Number && std::isfinite(static_cast<float>(number)))
          v.real = static_cast<float>(number);
        else if (kind == Token::Number || kind == Token::Null)
          ok = Fail(fmt::format("member '{}' must be a finite number within the range of a float", name));
        else
          ok = WrongType(name, "a number");
      } else if constexpr (std::is_same_v<T, int32_t> || kIsEnum<T>) {
        if (kind != Token::Number) {
          ok = WrongType(name, "a whole number");
        } else if (integral && whole >= INT32_MIN && whole <= INT32_MAX) {
          v.whole = static_cast<int32_t>(whole);
        } else if (!integral && std::isfinite(number) && std::floor(number) == number && number >= INT32_MIN && number <= INT32_MAX) {
          v.whole = static_cast<int32_t>(number);
        } else {
          ok = Fail(fmt::format("member '{}' must be a whole number that fits in 32 bits", name));
        }
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (kind != Token::String)
          ok = WrongType(name, "a string");
        else
          Keep(v, text);
      }
    });
    if (ok) present_ |= uint64_t{1} << field;
    return ok;
  }

  bool WrongType(std::string_view name, const char* want) { return Fail(fmt::format("member '{}' must be {}", name, want)); }

  // The field named `key`; members mostly come in declaration order, so the next one is tried first.
  int Lookup(std::string_view key) {
    int next = last_ + 1;
    if (next < kFieldCount && SameText(kFieldNames[next], key)) return last_ = next;
    for (int i = 0; i < kFieldCount; ++i)
      if (SameText(kFieldNames[i], key)) return last_ = i;
    return -1;
  }

  template <size_t N>
  [[gnu::always_inline]] bool Literal(const char (&word)[N]) {
    constexpr size_t size = N - 1;
    if (static_cast<size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0) return Syntax("a value");
    p_ += size;
    return true;
  }

  // A number token. `integral`: no fraction or exponent and within 64 bits, value in `whole`.
  bool Number(double& value, bool& integral, int64_t& whole) {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return Syntax("a digit");
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return Syntax("a digit");
    }
    bool plain = true;
    if (p_ < end_ && *p_ == '.') {
      plain = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Syntax("a digit after '.'");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      plain = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Syntax("a digit in the exponent");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    integral = false;
    if (plain && p_ - start <= 18) {
      // Up to 18 digits cannot overflow 64 bits.
      const char* d = start + (*start == '-');
      int64_t v = 0;
      for (; d < p_; ++d) v = v * 10 + (*d - '0');
      whole = *start == '-' ? -v : v;
      integral = true;
    } else if (plain) {
      auto r = std::from_chars(start, p_, whole);
      integral = r.ec == std::errc() && r.ptr == p_;
    }
    if (integral) {
      value = static_cast<double>(whole);
      return true;
    }
    auto r = std::from_chars(start, p_, value);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small for a double reads as zero; too large is refused, as the engine's JSON reader does.
      std::string copy(start, p_);
      value = std::strtod(copy.c_str(), nullptr);
      if (std::isinf(value)) return Fail(fmt::format("the record text is not valid JSON: the number at byte {} is too large", start - begin_));
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return Syntax("a number");
    }
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(uint32_t& out) {
    if (end_ - p_ < 4) return Syntax("four hexadecimal digits after \\u");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int d = HexDigit(p_[i]);
      if (d < 0) return Syntax("four hexadecimal digits after \\u");
      out = out * 16 + static_cast<uint32_t>(d);
    }
    p_ += 4;
    return true;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // A string token at p_: a view of the text itself when it holds nothing to decode, else decoded
  // into `scratch`.
  bool Text(std::string_view& text, std::string& scratch) {
    const char* start = p_ + 1;
    const char* q = start;
    for (uint64_t w; end_ - q >= 8; q += 8) {
      std::memcpy(&w, q, 8);
      if (!PlainWord(w)) break;
    }
    while (q < end_ && kPlainByte[static_cast<uint8_t>(*q)]) ++q;
    if (q < end_ && *q == '"') {
      text = std::string_view(start, static_cast<size_t>(q - start));
      p_ = q + 1;
      return true;
    }
    if (!String(&scratch)) return false;
    text = scratch;
    return true;
  }

  // A string token at p_ (on its opening quote). Its text goes to *out unless out is null.
  bool String(std::string* out) {
    if (out) out->clear();
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && kPlainByte[static_cast<uint8_t>(*p_)]) ++p_;
      if (out) out->append(run, p_);
      if (p_ == end_) return Syntax("the end of a string");
      auto c = static_cast<uint8_t>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return Syntax("an escape for a control character in a string");
      if (c >= 0x80) {
        size_t len = Utf8SequenceLength(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0);
        if (len == 0) return Fail(fmt::format("the record text is not valid JSON: a string holds bytes that are not UTF-8 at byte {}", Offset()));
        if (out) out->append(p_, len);
        p_ += len;
        continue;
      }
      // A backslash escape.
      ++p_;
      if (p_ == end_) return Syntax("an escape");
      char e = *p_++;
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Syntax("a high surrogate before a low one");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Syntax("a low surrogate after a high one");
            p_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Syntax("a low surrogate after a high one");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out) AppendUtf8(*out, cp);
          continue;
        }
        default: return Syntax("a valid escape");
      }
      if (out) *out += plain;
    }
  }

  // Any value, checked and dropped. Nesting is followed with a stack of our own, so no text can
  // run the reader out of call stack.
  bool SkipValue() {
    OpenBrackets open;  // '{' or '['
    for (;;) {
      SkipSpace();
      if (p_ == end_) return Syntax("a value");
      char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        SkipSpace();
        if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
          ++p_;
        } else {
          open.push(c);
          if (c == '{') {
            if (p_ == end_ || *p_ != '"') return Syntax("a member name");
            if (!String(nullptr)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return Syntax("':' after a member name");
            ++p_;
          }
          continue;
        }
      } else if (c == '"') {
        if (!String(nullptr)) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        double v;
        bool integral;
        int64_t w;
        if (!Number(v, integral, w)) return false;
      } else if (c == 't') {
        if (!Literal("true")) return false;
      } else if (c == 'f') {
        if (!Literal("false")) return false;
      } else if (c == 'n') {
        if (!Literal("null")) return false;
      } else {
        return Syntax("a value");
      }
      // After a value: close what ends here, or go on to the next element.
      for (;;) {
        if (open.empty()) return true;
        SkipSpace();
        if (p_ == end_) return Syntax("',' or the end of a list or object");
        char top = open.back();
        if (*p_ == ',') {
          ++p_;
          if (top == '{') {
            SkipSpace();
            if (p_ == end_ || *p_ != '"') return Syntax("a member name");
            if (!String(nullptr)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return Syntax("':' after a member name");
            ++p_;
          }
          break;
        }
        if (*p_ != (top == '{' ? '}' : ']')) return Syntax("',' or the end of a list or object");
        ++p_;
        open.pop();
      }
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string key_;
  std::string value_;
  std::string decoded_;  // texts of the kept values that held escapes
  Value values_[kFieldCount];
  uint64_t present_ = 0;  // bit per field that has a kept value
  int last_ = -1;
  std::string error_;
};
static_assert(kFieldCount <= 64);

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::string_view Name(VehicleClass v) {
  static constexpr std::string_view names[] = {"A", "B", "C"};
  auto i = static_cast<int32_t>(v);
  return i >= 0 && i < 3 ? names[i] : std::string_view{};
}
std::string_view Name(Breaking v) {
  static constexpr std::string_view names[] = {"ABS", "TCS", "ESP"};
  auto i = static_cast<int32_t>(v);
  return i >= 0 && i < 3 ? names[i] : std::string_view{};
}
std::string_view Name(Transmission v) {
  static constexpr std::string_view names[] = {"Automatic", "Manual"};
  auto i = static_cast<int32_t>(v);
  return i >= 0 && i < 2 ? names[i] : std::string_view{};
}
std::string_view Name(BodyColorValue v) {
  static constexpr std::string_view names[] = {"Black", "White", "Gray", "Gold", "Green", "Red", "Orange", "Blue", "Yellow"};
  auto i = static_cast<int32_t>(v);
  return i >= 0 && i < kBodyColorCount ? names[i] : std::string_view{};
}

std::string RecordToJson(const VehicleData& record) {
  std::string out;
  out.reserve(900);
  out += '{';
  for (int i = 0; i < kFieldCount; ++i) {
    if (i) out += ',';
    VisitField(record, i, [&](std::string_view name, const auto& member) {
      out += '"';
      out += name;
      out += "\":";
      AppendValue(out, member);
    });
  }
  out += '}';
  return out;
}

bool RecordFromJson(std::string_view text, VehicleData& record, std::string* error) {
  RecordReader reader(text);
  if (!reader.Read()) {
    SetError(error, reader.Error());
    return false;
  }
  reader.Commit(record);
  return true;
}

namespace {

// The range of a field; `count` lists are indexed 0..count-1.
struct Limit {
  int64_t lo, hi;
};
constexpr int kUpgradeStages = 4;  // stages 2..5, each adding 2 to the top speed or a bar
constexpr Limit kTopSpeed{40, 500 + 2 * kUpgradeStages};  // km/h
constexpr float kBarMax = 100.0f + 2.0f * kUpgradeStages;  // percent
constexpr Limit kLevel{1, 5};
constexpr Limit kPaint{0, kBodyColorCount - 1};

template <typename T>
void Clamp(std::vector<std::string>& changes, std::string_view field, T& value, Limit limit) {
  const auto v = static_cast<int64_t>(value);
  if (v >= limit.lo && v <= limit.hi) return;
  const int64_t into = std::clamp(v, limit.lo, limit.hi);
  changes.push_back(fmt::format("{} {} -> {}", field, v, into));
  value = static_cast<T>(into);
}

void ClampIndex(std::vector<std::string>& changes, std::string_view field, int32_t& value, size_t count) {
  if (count == 0) return;
  Clamp(changes, field, value, {0, static_cast<int64_t>(count) - 1});
}

void ClampBar(std::vector<std::string>& changes, std::string_view field, float& value) {
  if (value >= 0.0f && value <= kBarMax) return;
  const float into = std::isfinite(value) ? std::clamp(value, 0.0f, kBarMax) : 0.0f;
  changes.push_back(fmt::format("{} {} -> {}", field, value, into));
  value = into;
}

}  // namespace

std::vector<std::string> BringIntoRange(VehicleData& r, const RecordLists& lists) {
  std::vector<std::string> changes;
  Clamp(changes, "price", r.price, {0, 1000000});
  Clamp(changes, "TopSpeed", r.TopSpeed, kTopSpeed);
  Clamp(changes, "Class", r.Class, {0, 2});
  Clamp(changes, "Breakes", r.Breakes, {0, 2});
  Clamp(changes, "transmissionType", r.transmissionType, {0, 1});
  ClampBar(changes, "SpeedValue", r.SpeedValue);
  ClampBar(changes, "AccelerationValue", r.AccelerationValue);
  ClampBar(changes, "HandlingValue", r.HandlingValue);
  Clamp(changes, "BodyColor", r.BodyColor, kPaint);
  Clamp(changes, "RimColor", r.RimColor, kPaint);
  Clamp(changes, "SavedColor_index", r.SavedColor_index, kPaint);
  Clamp(changes, "SavedRimColor_index", r.SavedRimColor_index, kPaint);
  ClampIndex(changes, "SavedVinyl_index", r.SavedVinyl_index, lists.vinyls);
  ClampIndex(changes, "SavedSpoiler_index", r.SavedSpoiler_index, lists.spoilers);
  ClampIndex(changes, "SavedSkooper_index", r.SavedSkooper_index, lists.scoops);
  ClampIndex(changes, "SavedRim_index", r.SavedRim_index, lists.rims);
  ClampIndex(changes, "SavedTire_index", r.SavedTire_index, lists.tires);
  Clamp(changes, "SavedTireWidth_index", r.SavedTireWidth_index, {0, 3});
  Clamp(changes, "SpeedLevel", r.SpeedLevel, kLevel);
  Clamp(changes, "AccelerationLevel", r.AccelerationLevel, kLevel);
  Clamp(changes, "HandlingLevel", r.HandlingLevel, kLevel);
  return changes;
}

std::vector<uint8_t> EncodeSaveFile(const VehicleData& record) { return engine::WriteNrbfString(RecordToJson(record)); }

bool DecodeSaveFile(std::span<const uint8_t> bytes, VehicleData& record, std::string* error) {
  // The JSON reader rejects text that is not UTF-8 itself.
  std::optional<std::string_view> text = engine::ReadNrbfStringView(bytes, error, /*checkUtf8=*/false);
  return text && RecordFromJson(*text, record, error);
}

std::optional<RecordFieldValue> ReadRecordField(const VehicleData& record, std::string_view field) {
  int index = FieldIndex(field);
  if (index < 0) return std::nullopt;
  RecordFieldValue out;
  VisitField(record, index, [&](std::string_view, const auto& member) {
    using T = std::decay_t<decltype(member)>;
    using Kind = RecordFieldValue::Kind;
    if constexpr (std::is_same_v<T, bool>) {
      out.kind = Kind::Bool;
      out.number = member ? 1 : 0;
      out.text = member ? "true" : "false";
    } else if constexpr (std::is_same_v<T, int32_t>) {
      out.kind = Kind::Int;
      out.number = member;
    } else if constexpr (std::is_same_v<T, float>) {
      out.kind = Kind::Float;
      out.number = member;
    } else if constexpr (std::is_same_v<T, std::string>) {
      out.kind = Kind::Text;
      out.text = member;
    } else if constexpr (std::is_same_v<T, TemplateRef>) {
      out.kind = Kind::Reference;
      out.text = member.name;
    } else {
      out.kind = Kind::Enum;
      out.number = static_cast<int32_t>(member);
      out.text = std::string(Name(member));
    }
  });
  return out;
}

std::span<const std::string_view> RecordFieldNames() { return kFieldNames; }

}  // namespace backlot
