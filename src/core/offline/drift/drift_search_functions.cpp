#include "core/offline/drift/drift_search_functions.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstring>

namespace {

unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// UTF-8 bytes of letters outside ASCII never fall below 0x80, so folding byte by byte
// changes only A-Z, as SQLite's LIKE does.
bool containsFolded(const unsigned char* text, int length, const unsigned char* needle, int needleLength) {
  if (needleLength == 0) return true;
  const unsigned char first = foldAscii(needle[0]);
  for (int start = 0; start + needleLength <= length; ++start) {
    if (foldAscii(text[start]) != first) continue;
    int i = 1;
    while (i < needleLength && foldAscii(text[start + i]) == foldAscii(needle[i])) ++i;
    if (i == needleLength) return true;
  }
  return false;
}

void containsFoldedCall(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const auto* needle = sqlite3_value_text(argv[0]);
  const int needleLength = sqlite3_value_bytes(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    const auto* text = sqlite3_value_text(argv[i]);
    // LIKE reads a value only up to a NUL byte inside it.
    if (text != nullptr &&
        containsFolded(text, static_cast<int>(std::strlen(reinterpret_cast<const char*>(text))), needle,
                       needleLength)) {
      sqlite3_result_int(context, 1);
      return;
    }
  }
  sqlite3_result_int(context, 0);
}

}  // namespace

void registerSearchFunctions(SQLite::Database& database) {
  database.createFunction(containsFoldedFunction, -1, true, nullptr, &containsFoldedCall, nullptr, nullptr,
                          nullptr);
}
