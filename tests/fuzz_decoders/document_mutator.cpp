/*
 * Damages a seed document in one of several ways, picked by the Mutation value and by draws from a
 * seeded generator, so the same seed and order of calls give the same documents. Some kinds edit
 * the raw bytes. The others go through replaceValue, which parses the document, puts a marker at a
 * random place, writes it out and swaps the marker for a token. Because the token enters as text,
 * it may be something a JSON writer would not produce, such as NaN or 1e999. Adding or reordering
 * draws changes the documents that follow.
 */
#include "document_mutator.h"

#include "core/values/json.h"

namespace {

constexpr qsizetype kNestingDepth = 100000;
constexpr qsizetype kLongTextBytes = 300000;

// This is the marker from replaceValue as dump() writes it, with quotes and escaped control
// characters. The two must change together, or the token is never put in.
const QByteArray kPlaceholder = QByteArrayLiteral("\"\\u0001FUZZ\\u0001\"");

// Sits on both sides of the 32-bit and 64-bit limits and of the range of a double. The quoted
// entries are valid JSON strings, so they get past the parser and test conversion from text.
QList<QByteArray> hugeNumbers() {
  return {"1e308",
          "-1.7976931348623157e308",
          "1e999",
          "-1e400",
          "4.9e-324",
          "9223372036854775807",
          "-9223372036854775808",
          "9223372036854775808",
          "18446744073709551615",
          "184467440737095516150",
          "123456789012345678901234567890",
          "\"99999999999999999999999\"",
          "\"-9223372036854775809\"",
          "\"1e999\"",
          "\"1.7976931348623157e309\"",
          "2147483648",
          "-2147483649",
          "\"2147483648\"",
          "1e19",
          "-1e19"};
}

// The quoted forms parse as strings. The two bare ones are not valid JSON.
QList<QByteArray> nonFiniteTexts() {
  return {"\"NaN\"",      "\"nan\"",       "\"-nan\"",  "\"inf\"", "\"-inf\"", "\"+inf\"",
          "\"Infinity\"", "\"-Infinity\"", "\" NaN \"", "\"INF\"", "NaN",      "Infinity"};
}

QList<QByteArray> otherTypes() {
  return {"null",     "true",  "false", "0",      "-1",         "1.5",          "\"\"",
          "\"x\"",    "[]",    "{}",    "[null]", "{\"a\":[]}", "[1,\"2\",{}]", "\"2024-13-45T25:61:61Z\"",
          "\"true\"", "\"  \""};
}

QList<QByteArray> longTexts() {
  const QByteArray ascii = "\"" + QByteArray(kLongTextBytes, 'x') + "\"";
  const QByteArray digits = "\"" + QByteArray(kLongTextBytes, '9') + "\"";
  QByteArray devanagari = "\"";
  while (devanagari.size() < kLongTextBytes) devanagari += "\xe0\xa4\xb9";  // U+0939
  devanagari += "\"";
  // The loop adds 18 bytes at a time and stops once the limit is reached, so the text ends
  // slightly above 300000 bytes and no escape is cut in half.
  QByteArray escapes = "\"";
  while (escapes.size() < kLongTextBytes) escapes += "\\u0000\\ud83d\\ude00";
  escapes += "\"";
  return {ascii, digits, devanagari, escapes};
}

// The last entry passes its length, because a plain literal would end at the NUL and give an empty
// array.
QList<QByteArray> badUtf8() {
  return {"\xff",
          "\xfe\xff",
          "\xc0\xaf",
          "\xed\xa0\x80",
          "\xf4\x90\x80\x80",
          "\xe0\x80",
          "\x80\x80\x80",
          "\xf8\x88\x80\x80\x80",
          QByteArray("\x00", 1)};
}

// Lists a container before its contents and leaves out the root: {"a":[1,2]} gives /a, /a/0 and
// /a/1. Containers count as places too, so a token can replace a whole list.
void collectPointers(const Json& value, const Json::json_pointer& at, QList<Json::json_pointer>& out) {
  if (value.is_object()) {
    for (const auto& [key, entry] : value.items()) {
      const Json::json_pointer child = at / key;
      out.append(child);
      collectPointers(entry, child, out);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const Json::json_pointer child = at / i;
      out.append(child);
      collectPointers(value[i], child, out);
    }
  }
}

}  // namespace

const char* mutationName(Mutation mutation) {
  switch (mutation) {
    case Mutation::flipBytes: return "flipBytes";
    case Mutation::truncate: return "truncate";
    case Mutation::duplicateSpan: return "duplicateSpan";
    case Mutation::deepNesting: return "deepNesting";
    case Mutation::hugeNumber: return "hugeNumber";
    case Mutation::nonFiniteText: return "nonFiniteText";
    case Mutation::wrongType: return "wrongType";
    case Mutation::longString: return "longString";
    case Mutation::invalidUtf8: return "invalidUtf8";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind is not handled.
  return "?";
}

std::uint64_t DocumentMutator::next() {
  // splitmix64: small, fast and the same everywhere.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  // These steps can be undone, so different states never give the same output.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Gives 0 to bound - 1. A bound of zero or less gives 0 without using up a draw.
qsizetype DocumentMutator::below(qsizetype bound) {
  return bound <= 0 ? 0 : static_cast<qsizetype>(next() % static_cast<std::uint64_t>(bound));
}

QByteArray DocumentMutator::mutate(const QByteArray& document, Mutation mutation) {
  switch (mutation) {
    case Mutation::flipBytes: return flipBytes(document);
    case Mutation::truncate: return truncate(document);
    case Mutation::duplicateSpan: return duplicateSpan(document);
    case Mutation::deepNesting: return deepNesting(document);
    case Mutation::hugeNumber: return replaceValue(document, hugeNumbers());
    case Mutation::nonFiniteText: return replaceValue(document, nonFiniteTexts());
    case Mutation::wrongType: return replaceValue(document, otherTypes());
    case Mutation::longString: return replaceValue(document, longTexts());
    case Mutation::invalidUtf8: return invalidUtf8(document);
  }
  return document;
}

QByteArray DocumentMutator::flipBytes(QByteArray document) {
  if (document.isEmpty()) return QByteArray(1, char(next()));
  const qsizetype flips = 1 + below(4);
  for (qsizetype i = 0; i < flips; ++i) {
    const qsizetype at = below(document.size());
    // Half the flips change one bit, half put a byte that means something to JSON.
    static const char kSyntax[] = "{}[]\":,\\0-+.eE ";
    // The bit shift covers all eight bits. The - 1 keeps the literal's closing NUL out of the
    // choice.
    document[at] =
        (next() & 1) ? char(document[at] ^ char(1 << below(8))) : kSyntax[below(sizeof(kSyntax) - 1)];
  }
  return document;
}

QByteArray DocumentMutator::truncate(const QByteArray& document) {
  // The cut is at most size - 1, so a document that is not empty always loses at least one byte.
  return document.left(below(document.size()));
}

QByteArray DocumentMutator::duplicateSpan(QByteArray document) {
  if (document.isEmpty()) return document;
  const qsizetype from = below(document.size());
  // Stays within the document and is at most 256 bytes. With from on the last byte, one byte is
  // left and the length is 1.
  const qsizetype length = 1 + below(std::min<qsizetype>(document.size() - from, 256));
  const QByteArray span = document.mid(from, length);
  const qsizetype copies = 1 + below(3);
  // The + 1 allows the position after the last byte, where the copies are appended.
  const qsizetype at = below(document.size() + 1);
  for (qsizetype i = 0; i < copies; ++i) document.insert(at, span);
  return document;
}

QByteArray DocumentMutator::deepNesting(const QByteArray& document) {
  // Closed nesting is valid JSON that reaches the decoders; unclosed nesting stops at
  // the parser. Both go where a value would stand.
  QByteArray open;
  QByteArray close;
  switch (below(3)) {
    case 0:
      open = QByteArray(kNestingDepth, '[');
      close = QByteArray(kNestingDepth, ']');
      break;
    case 1:
      open = QByteArray("{\"a\":").repeated(kNestingDepth);
      close = QByteArray("1") + QByteArray(kNestingDepth, '}');
      break;
    default: open = QByteArray(kNestingDepth, '['); break;
  }
  // The nested text goes in after parsing and writing are done, so neither the parser nor
  // collectPointers here has to descend 100000 levels.
  return replaceValue(document, {open + close});
}

QByteArray DocumentMutator::invalidUtf8(QByteArray document) {
  const QList<QByteArray> bytes = badUtf8();
  const QByteArray bad = bytes[below(bytes.size())];
  // Mostly inside a text, where a lenient charset decoder lets it through to the readers.
  const qsizetype quote = document.indexOf('"', below(document.size()));
  // When a quote is found, three times in four the bytes go right behind it. Otherwise they may
  // land anywhere, including the very end.
  const qsizetype at = (quote >= 0 && (next() % 4) != 0) ? quote + 1 : below(document.size() + 1);
  document.insert(at, bad);
  return document;
}

QByteArray DocumentMutator::replaceValue(const QByteArray& document, const QList<QByteArray>& tokens) {
  const QByteArray token = tokens[below(tokens.size())];
  // The last argument turns exceptions off, so a failed parse comes back as a discarded value.
  Json parsed = Json::parse(document.constData(), document.constData() + document.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_structured() || parsed.empty()) {
    // Not JSON (a date text): the token goes in place of a slice of the text.
    const qsizetype at = below(document.size() + 1);
    QByteArray text = document;
    QByteArray bare = token;
    if (bare.size() >= 2 && bare.startsWith('"') && bare.endsWith('"')) bare = bare.mid(1, bare.size() - 2);
    // The slice may be empty, which makes this a plain insertion. In a text of 10 bytes with at =
    // 4, it removes 0 to 6 bytes.
    return text.replace(at, below(document.size() - at + 1), bare);
  }
  QList<Json::json_pointer> pointers;
  collectPointers(parsed, Json::json_pointer(), pointers);
  if (pointers.isEmpty()) return document + token;
  // The literal is split because F is a hex digit and would otherwise be read as part of the \x01
  // escape.
  parsed[pointers[below(pointers.size())]] =
      "\x01"
      "FUZZ\x01";
  QByteArray text = QByteArray::fromStdString(parsed.dump());
  return text.replace(kPlaceholder, token);
}

QByteArray preview(const QByteArray& document) {
  QByteArray out;
  for (const char c : document.left(160)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Pads to two digits, so a newline shows as \x0a and not \xa.
      out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
  }
  if (document.size() > 160) out += "... (" + QByteArray::number(document.size()) + " bytes)";
  return out;
}
