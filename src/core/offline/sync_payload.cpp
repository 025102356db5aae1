#include "core/offline/sync_payload.h"

#include <zdict.h>
#include <zstd.h>

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// A quick check that `text` is JSON the parser surely accepts: plain UTF-8, no \u escapes,
// no exponents, nesting within the parser's limit. Anything else is left to the parser
// itself, so a text passed here reads exactly as parsing it would.
class PlainJsonCheck {
 public:
  explicit PlainJsonCheck(const QByteArray& text)
      : at_(reinterpret_cast<const unsigned char*>(text.constData())), end_(at_ + text.size()) {}

  bool passes() {
    if (!value(0)) return false;
    skipSpace();
    return at_ == end_;
  }

 private:
  void skipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  bool take(char c) {
    skipSpace();
    if (at_ == end_ || *at_ != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
  }
  bool word(const char* literal) {
    for (; *literal != '\0'; ++literal, ++at_) {
      if (at_ == end_ || *at_ != static_cast<unsigned char>(*literal)) return false;
    }
    return true;
  }
  bool value(int depth) {
    skipSpace();
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return container(depth, '}', true);
      case '[': return container(depth, ']', false);
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }
  bool container(int depth, char close, bool object) {
    if (depth + 1 > json::kMaxDepth) return false;
    ++at_;
    if (take(close)) return true;
    do {
      if (object && (!(skipSpace(), at_ != end_ && *at_ == '"') || !string() || !take(':'))) return false;
      if (!value(depth + 1)) return false;
    } while (take(','));
    return take(close);
  }
  bool string() {
    ++at_;  // the opening quote
    while (at_ != end_) {
      const unsigned char c = *at_;
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at_ == end_ || std::strchr("\"\\/bfnrt", *at_) == nullptr || *at_ == '\0') return false;
        ++at_;
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8Sequence()) {
        return false;
      }
    }
    return false;
  }
  // One multi-byte UTF-8 character: no overlong forms, no surrogates, nothing past U+10FFFF.
  bool utf8Sequence() {
    const unsigned char c = *at_;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - at_ < length) return false;
    if (at_[1] < low || at_[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (at_[i] < 0x80 || at_[i] > 0xBF) return false;
    }
    at_ += length;
    return true;
  }
  // Plain decimals only (an exponent could overflow a double, which the parser refuses).
  bool number() {
    const auto digits = [&] {
      const unsigned char* start = at_;
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
      return static_cast<int>(at_ - start);
    };
    if (at_ != end_ && *at_ == '-') ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      const int whole = digits();
      if (whole == 0 || whole > 300) return false;
    }
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (digits() == 0) return false;
    }
    return at_ == end_ || (*at_ != 'e' && *at_ != 'E');
  }

  const unsigned char* at_;
  const unsigned char* end_;
};

Json* parsedCopy(const std::atomic<Json*>& parsed) {
  const Json* value = parsed.load(std::memory_order_acquire);
  return value == nullptr ? nullptr : new Json(*value);
}

}  // namespace

// A dictionary the compressed texts of one packer share; freed with the last of them.
struct SyncPayload::Dictionary {
  std::atomic<int> references{1};
  ZSTD_DDict* decompression = nullptr;

  void reference() { references.fetch_add(1, std::memory_order_relaxed); }
  static void release(Dictionary* dictionary) {
    if (dictionary != nullptr && dictionary->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      ZSTD_freeDDict(dictionary->decompression);
      delete dictionary;
    }
  }
};

SyncPayload::SyncPayload(Json object) : parsed_(new Json(std::move(object))) {}

SyncPayload SyncPayload::fromStoredText(QByteArray utf8) {
  SyncPayload payload;
  payload.text_ = utf8.isNull() ? QByteArray("", 0) : std::move(utf8);
  // A text that may not parse is parsed now, so a broken payload fails the read that
  // finds it, as it always has; the usual text waits until it is read.
  if (!PlainJsonCheck(payload.text_).passes()) payload.json();
  return payload;
}

// A payload that holds text need not copy what it parsed: the copy parses again if read.
SyncPayload::SyncPayload(const SyncPayload& other)
    : text_(other.text_),
      dictionary_(other.dictionary_),
      parsed_(other.text_.isNull() ? parsedCopy(other.parsed_) : nullptr) {
  if (dictionary_ != nullptr) dictionary_->reference();
}

SyncPayload::SyncPayload(SyncPayload&& other) noexcept
    : text_(std::move(other.text_)),
      dictionary_(std::exchange(other.dictionary_, nullptr)),
      parsed_(other.parsed_.exchange(nullptr)) {
  other.text_ = QByteArray();
}

SyncPayload& SyncPayload::operator=(const SyncPayload& other) {
  if (this != &other) *this = SyncPayload(other);
  return *this;
}

SyncPayload& SyncPayload::operator=(SyncPayload&& other) noexcept {
  if (this == &other) return *this;
  delete parsed_.exchange(other.parsed_.exchange(nullptr));
  text_ = std::move(other.text_);
  other.text_ = QByteArray();
  Dictionary::release(std::exchange(dictionary_, std::exchange(other.dictionary_, nullptr)));
  return *this;
}

SyncPayload::~SyncPayload() {
  delete parsed_.load();
  Dictionary::release(dictionary_);
}

const Json& SyncPayload::json() const {
  if (const Json* value = parsed_.load(std::memory_order_acquire)) return *value;
  if (text_.isNull()) {
    // Default-made or moved from: an empty object, made once for this payload.
    static const Json empty = Json::object();
    return empty;
  }
  QByteArray restored;
  if (dictionary_ != nullptr) {
    thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    const unsigned long long size = ZSTD_getFrameContentSize(text_.constData(), text_.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) {
      throw std::runtime_error("A compressed queue payload is damaged.");
    }
    restored.resize(static_cast<qsizetype>(size));
    const size_t made =
        ZSTD_decompress_usingDDict(context.get(), restored.data(), restored.size(), text_.constData(),
                                   text_.size(), dictionary_->decompression);
    if (ZSTD_isError(made) || made != size)
      throw std::runtime_error("A compressed queue payload is damaged.");
  }
  const QByteArray& text = dictionary_ != nullptr ? restored : text_;
  // Through UTF-16 and back, as the text was read before it was kept: a byte that is not
  // UTF-8 reads as U+FFFD rather than failing the parse.
  Json value = json::parseOrThrow(QString::fromUtf8(text).toStdString());
  auto* made = new Json(value.is_object() ? std::move(value) : Json::object());
  Json* expected = nullptr;
  if (parsed_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another thread parsed it first
  return *expected;
}

bool SyncPayload::isUnparsedText() const {
  return !text_.isNull() && parsed_.load(std::memory_order_acquire) == nullptr;
}

bool operator==(const SyncPayload& a, const SyncPayload& b) {
  // The same text parses to the same object (compressed alike only with one dictionary).
  if (!a.text_.isNull() && a.dictionary_ == b.dictionary_ && a.text_ == b.text_) return true;
  return a.json() == b.json();
}

std::ostream& operator<<(std::ostream& out, const SyncPayload& payload) { return out << payload.dump(); }

// ---- the packer

namespace {

// The texts kept as they are and learnt from: enough for a dictionary of the keys and
// values the payloads share, few enough to learn quickly.
constexpr int samplesToLearn = 1000;
constexpr std::size_t dictionaryBytes = 64 * 1024;

}  // namespace

struct SyncPayload::Packer::State {
  std::vector<char> samples;
  std::vector<size_t> sampleSizes;
  bool learnt = false;  // a dictionary was tried (and may have failed)
  Dictionary* dictionary = nullptr;
  ZSTD_CDict* compression = nullptr;
  ZSTD_CCtx* context = nullptr;
  std::vector<char> buffer;
  // The compressed texts side by side in shared blocks, as the loader packs its ids.
  QByteArray::DataPointer block;
  qsizetype used = 0;

  ~State() {
    ZSTD_freeCDict(compression);
    ZSTD_freeCCtx(context);
    Dictionary::release(dictionary);
  }

  void learn() {
    learnt = true;
    std::vector<char> trained(dictionaryBytes);
    const size_t size = ZDICT_trainFromBuffer(trained.data(), trained.size(), samples.data(),
                                              sampleSizes.data(), static_cast<unsigned>(sampleSizes.size()));
    samples = {};
    sampleSizes = {};
    if (ZDICT_isError(size)) return;  // texts too few or too alike: they stay as they are
    compression = ZSTD_createCDict(trained.data(), size, 1);
    context = ZSTD_createCCtx();
    ZSTD_DDict* decompression = ZSTD_createDDict(trained.data(), size);
    if (compression == nullptr || context == nullptr || decompression == nullptr) {
      ZSTD_freeDDict(decompression);
      return;
    }
    dictionary = new Dictionary;
    dictionary->decompression = decompression;
  }

  QByteArray packed(const char* bytes, qsizetype size) {
    constexpr qsizetype blockBytes = 64 * 1024;
    if (size + 1 > blockBytes / 4) return QByteArray(bytes, size);
    if (block.d_ptr() == nullptr || used + size + 1 > block.constAllocatedCapacity()) {
      block = QByteArray::DataPointer(QTypedArrayData<char>::allocate(blockBytes));
      used = 0;
    }
    char* at = block.data() + used;
    std::memcpy(at, bytes, static_cast<std::size_t>(size));
    at[size] = '\0';
    used += size + 1;
    QByteArray::DataPointer view(block);
    view.setBegin(at);
    view.size = size;
    return QByteArray(std::move(view));
  }
};

SyncPayload::Packer::Packer() : state_(std::make_unique<State>()) {}
SyncPayload::Packer::~Packer() = default;

SyncPayload SyncPayload::Packer::pack(const char* utf8, qsizetype size) {
  State& state = *state_;
  if (!state.learnt) {
    state.samples.insert(state.samples.end(), utf8, utf8 + size);
    state.sampleSizes.push_back(static_cast<size_t>(size));
    if (static_cast<int>(state.sampleSizes.size()) == samplesToLearn) state.learn();
    return fromStoredText(QByteArray(utf8, size));
  }
  QByteArray text = QByteArray::fromRawData(utf8, size);
  // A text the parser might refuse is parsed now, as fromStoredText does; it is not packed.
  if (state.dictionary == nullptr || !PlainJsonCheck(text).passes())
    return fromStoredText(QByteArray(utf8, size));
  state.buffer.resize(ZSTD_compressBound(static_cast<size_t>(size)));
  const size_t made = ZSTD_compress_usingCDict(state.context, state.buffer.data(), state.buffer.size(), utf8,
                                               static_cast<size_t>(size), state.compression);
  if (ZSTD_isError(made)) return fromStoredText(QByteArray(utf8, size));
  SyncPayload payload;
  payload.text_ = state.packed(state.buffer.data(), static_cast<qsizetype>(made));
  payload.dictionary_ = state.dictionary;
  state.dictionary->reference();
  return payload;
}
