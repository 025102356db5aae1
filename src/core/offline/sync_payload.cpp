#include "core/offline/sync_payload.h"

#include <zdict.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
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
  PlainJsonCheck(const char* text, qsizetype size)
      : at_(reinterpret_cast<const unsigned char*>(text)), end_(at_ + size) {}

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

// A dictionary the compressed texts of one packer share; freed with the last block of them.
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

// Stored texts side by side in one allocation: a packer's compressed texts, or one text
// alone. Every payload holding one of its texts holds a reference; the last frees it.
struct SyncPayload::Block {
  std::atomic<int> references{1};
  Dictionary* dictionary = nullptr;  // one reference held when the texts are compressed

  static Block* make(qsizetype textBytes, Dictionary* dictionary) {
    void* memory = std::malloc(sizeof(Block) + static_cast<std::size_t>(textBytes));
    if (memory == nullptr) throw std::bad_alloc();
    auto* block = new (memory) Block;
    block->dictionary = dictionary;
    if (dictionary != nullptr) dictionary->reference();
    return block;
  }
  char* start() { return reinterpret_cast<char*>(this + 1); }
  void reference() { references.fetch_add(1, std::memory_order_relaxed); }
  static void release(Block* block) {
    if (block != nullptr && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Dictionary::release(block->dictionary);
      block->~Block();
      std::free(block);
    }
  }
};

// One stored text: its size and where its block starts, followed by its bytes.
struct SyncPayload::Text {
  quint32 size = 0;
  quint32 offset = 0;  // bytes from the block's start to this text

  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  Block* block() const {
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(const_cast<Text*>(this)) - offset) - 1;
  }
  bool equals(const Text& other) const {
    return size == other.size && std::memcmp(bytes(), other.bytes(), size) == 0;
  }
  // The room a text of `size` bytes takes in a block, the next one aligned after it.
  static qsizetype room(qsizetype size) {
    return static_cast<qsizetype>(sizeof(Text)) +
           ((size + alignof(Text) - 1) & ~qsizetype(alignof(Text) - 1));
  }
  // Writes the text at `used` bytes into the block.
  static const Text* put(Block* block, qsizetype used, const char* utf8, qsizetype size) {
    if (size < 0 || size > qsizetype(std::numeric_limits<quint32>::max()))
      throw std::length_error("A queue payload is too long.");
    auto* text = new (block->start() + used) Text;
    text->size = static_cast<quint32>(size);
    text->offset = static_cast<quint32>(used);
    if (size > 0) std::memcpy(text + 1, utf8, static_cast<std::size_t>(size));
    return text;
  }
};

SyncPayload::SyncPayload(Json object) : parsed_(new Json(std::move(object))) {}

SyncPayload SyncPayload::fromStoredBytes(const char* utf8, qsizetype size) {
  SyncPayload payload;
  Block* block = Block::make(Text::room(size), nullptr);
  payload.text_ = Text::put(block, 0, utf8, size);
  // A text that may not parse is parsed now, so a broken payload fails the read that
  // finds it, as it always has; the usual text waits until it is read.
  if (!PlainJsonCheck(utf8, size).passes()) payload.json();
  return payload;
}

SyncPayload SyncPayload::fromStoredText(QByteArray utf8) {
  return fromStoredBytes(utf8.constData(), utf8.size());  // a null text is an empty one
}

// A payload that holds text need not copy what it parsed: the copy parses again if read.
SyncPayload::SyncPayload(const SyncPayload& other)
    : text_(other.text_), parsed_(other.text_ == nullptr ? parsedCopy(other.parsed_) : nullptr) {
  if (text_ != nullptr) text_->block()->reference();
}

SyncPayload::SyncPayload(SyncPayload&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)), parsed_(other.parsed_.exchange(nullptr)) {}

SyncPayload& SyncPayload::operator=(const SyncPayload& other) {
  if (this != &other) *this = SyncPayload(other);
  return *this;
}

SyncPayload& SyncPayload::operator=(SyncPayload&& other) noexcept {
  if (this == &other) return *this;
  delete parsed_.exchange(other.parsed_.exchange(nullptr));
  const Text* old = std::exchange(text_, std::exchange(other.text_, nullptr));
  if (old != nullptr) Block::release(old->block());
  return *this;
}

SyncPayload::~SyncPayload() {
  delete parsed_.load();
  if (text_ != nullptr) Block::release(text_->block());
}

const Json& SyncPayload::json() const {
  if (const Json* value = parsed_.load(std::memory_order_acquire)) return *value;
  if (text_ == nullptr) {
    // Default-made or moved from: an empty object, made once for this payload.
    static const Json empty = Json::object();
    return empty;
  }
  const Dictionary* dictionary = text_->block()->dictionary;
  QByteArray restored;
  if (dictionary != nullptr) {
    thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    const unsigned long long size = ZSTD_getFrameContentSize(text_->bytes(), text_->size);
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) {
      throw std::runtime_error("A compressed queue payload is damaged.");
    }
    restored.resize(static_cast<qsizetype>(size));
    const size_t made = ZSTD_decompress_usingDDict(context.get(), restored.data(), restored.size(),
                                                   text_->bytes(), text_->size, dictionary->decompression);
    if (ZSTD_isError(made) || made != size)
      throw std::runtime_error("A compressed queue payload is damaged.");
  }
  const QByteArrayView text =
      dictionary != nullptr ? QByteArrayView(restored) : QByteArrayView(text_->bytes(), text_->size);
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
  return text_ != nullptr && parsed_.load(std::memory_order_acquire) == nullptr;
}

bool SyncPayload::isPacked() const { return text_ != nullptr && text_->block()->dictionary != nullptr; }

bool operator==(const SyncPayload& a, const SyncPayload& b) {
  // The same text parses to the same object (compressed alike only with one dictionary).
  if (a.text_ != nullptr && b.text_ != nullptr &&
      a.text_->block()->dictionary == b.text_->block()->dictionary && a.text_->equals(*b.text_))
    return true;
  return a.json() == b.json();
}

std::ostream& operator<<(std::ostream& out, const SyncPayload& payload) { return out << payload.dump(); }

// ---- the packer

namespace {

// The texts kept as they are and learnt from: enough for a dictionary of the keys and
// values the payloads share, few enough to learn quickly.
constexpr int samplesToLearn = 1000;
constexpr std::size_t dictionaryBytes = 110 * 1024;

}  // namespace

struct SyncPayload::Packer::State {
  std::vector<char> samples;
  std::vector<size_t> sampleSizes;
  bool learnt = false;  // a dictionary was tried (and may have failed)
  Dictionary* dictionary = nullptr;
  ZSTD_CDict* compression = nullptr;
  ZSTD_CCtx* context = nullptr;
  std::vector<char> buffer;
  // The compressed texts side by side in shared blocks, as the loader packs its ids; the
  // block being filled is referenced by the packer too.
  Block* block = nullptr;
  qsizetype used = 0;

  ~State() {
    ZSTD_freeCDict(compression);
    ZSTD_freeCCtx(context);
    Block::release(block);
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
    // The frames leave out the dictionary's id (4 bytes each): a packed text is only ever
    // read with the dictionary its packer made.
    if (compression == nullptr || context == nullptr || decompression == nullptr ||
        ZSTD_isError(ZSTD_CCtx_refCDict(context, compression)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_dictIDFlag, 0))) {
      ZSTD_freeDDict(decompression);
      return;
    }
    dictionary = new Dictionary;
    dictionary->decompression = decompression;
  }

  const Text* packed(const char* bytes, qsizetype size) {
    constexpr qsizetype blockBytes = 64 * 1024;
    const qsizetype room = Text::room(size);
    if (room > blockBytes / 4) {
      Block* alone = Block::make(room, dictionary);
      return Text::put(alone, 0, bytes, size);  // its one reference is the payload's
    }
    if (block == nullptr || used + room > blockBytes) {
      Block::release(block);
      block = Block::make(blockBytes, dictionary);
      used = 0;
    }
    const Text* text = Text::put(block, used, bytes, size);
    block->reference();
    used += room;
    return text;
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
    return fromStoredBytes(utf8, size);
  }
  // A text the parser might refuse is parsed now, as fromStoredText does; it is not packed.
  if (state.dictionary == nullptr || !PlainJsonCheck(utf8, size).passes()) return fromStoredBytes(utf8, size);
  state.buffer.resize(ZSTD_compressBound(static_cast<size_t>(size)));
  const size_t made = ZSTD_compress2(state.context, state.buffer.data(), state.buffer.size(), utf8,
                                     static_cast<size_t>(size));
  if (ZSTD_isError(made)) return fromStoredBytes(utf8, size);
  SyncPayload payload;
  payload.text_ = state.packed(state.buffer.data(), static_cast<qsizetype>(made));
  return payload;
}
