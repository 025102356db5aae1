#include "core/offline/drift/drift_search_index.h"

#include <sqlite3.h>

#include <string.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "core/offline/drift/drift_connection.h"
#include "core/offline/drift/work_slice.h"

namespace {

// The longest pattern LIKE accepts (SQLite's default limit); a longer one fails the
// statement, so the index leaves such a query to it.
constexpr std::size_t likePatternLimit = 50'000;

std::string_view bytesOf(sqlite3_stmt* row, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
  return text == nullptr ? std::string_view()
                         : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(row, index)));
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Each non-NULL column after a NUL byte, as lower() returns it and as far as LIKE reads
// it: A-Z folded, and nothing from a NUL inside the value on. A needle holds no NUL, so
// it never matches across two columns.
void appendFolded(std::string& text, sqlite3_stmt* row, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    // NULL gives no pointer; each call locks the connection, so no other is made.
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
    if (value == nullptr) continue;
    // LIKE reads the value up to a NUL inside it (the text always ends with one).
    const std::size_t length = strlen(value);
    const std::size_t at = text.size() + 1;
    text.push_back('\0');
    text.append(value, length);
    for (std::size_t c = at; c < text.size(); ++c) text[c] = folded(text[c]);
  }
}

std::string foldedColumns(sqlite3_stmt* row, int first, int count) {
  std::string text;
  appendFolded(text, row, first, count);
  return text;
}

void appendLength(std::string& out, std::size_t length) {
  const auto value = static_cast<quint32>(length);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A row as the snapshot keeps it: its local id and name, each after its length, then its
// folded columns.
void appendRowBytes(std::string& out, std::string_view localId, std::string_view name,
                    std::string_view folded) {
  appendLength(out, localId.size());
  out.append(localId);
  appendLength(out, name.size());
  out.append(name);
  out.append(folded);
}

// The local id at the front of a row's snapshot bytes.
std::string_view localIdOf(std::string_view rowBytes) {
  quint32 length = 0;
  memcpy(&length, rowBytes.data(), sizeof length);
  return rowBytes.substr(sizeof length, length);
}

// Valid UTF-8 without U+FFFE and U+FFFF. On such text LIKE's characters are equal
// exactly when their bytes are; it reads any other sequence (an overlong form, a
// surrogate, U+FFFE) as some other character, often U+FFFD.
bool plainUtf8(std::string_view text) {
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = c + text.size();
  while (c < end) {
    if (*c < 0x80) {
      ++c;
      continue;
    }
    int more = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((*c & 0xE0) == 0xC0) {
      more = 1, code = *c & 0x1F, least = 0x80;
    } else if ((*c & 0xF0) == 0xE0) {
      more = 2, code = *c & 0x0F, least = 0x800;
    } else if ((*c & 0xF8) == 0xF0) {
      more = 3, code = *c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (end - c <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((c[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (c[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
      return false;
    c += more + 1;
  }
  return true;
}

// One character as SQLite's LIKE reads it from UTF-8 (its sqlite3Utf8Read): a lead byte
// takes every continuation byte after it, and what is no character becomes U+FFFD.
unsigned readCharacter(const unsigned char*& at) {
  static constexpr unsigned char leadBits[64] = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
  };
  unsigned c = *at++;
  if (c < 0xC0) return c;
  c = leadBits[c - 0xC0];
  while ((*at & 0xC0) == 0x80) c = (c << 6) + (0x3F & *at++);
  if (c < 0x80 || (c & 0xFFFFF800u) == 0xD800 || (c & 0xFFFFFFFEu) == 0xFFFE) c = 0xFFFD;
  return c;
}

unsigned asciiLower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

enum class Like { match, noMatch, noWildcardMatch };

// LIKE without ESCAPE, as SQLite runs it: "%" any run of characters, "_" one character,
// A-Z equal to a-z, every other character compared as it reads. Both are NUL-ended.
Like likeMatch(const unsigned char* pattern, const unsigned char* text) {
  unsigned c = 0;
  while ((c = readCharacter(pattern)) != 0) {
    if (c == '%') {
      while ((c = readCharacter(pattern)) == '%' || c == '_') {
        if (c == '_' && readCharacter(text) == 0) return Like::noWildcardMatch;
      }
      if (c == 0) return Like::match;
      if (c < 0x80) {
        const char stop[3] = {static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c),
                              static_cast<char>(asciiLower(c)), '\0'};
        for (;;) {
          text += strcspn(reinterpret_cast<const char*>(text), stop);
          if (*text == 0) break;
          ++text;
          const Like result = likeMatch(pattern, text);
          if (result != Like::noMatch) return result;
        }
      } else {
        unsigned c2 = 0;
        while ((c2 = readCharacter(text)) != 0) {
          if (c2 != c) continue;
          const Like result = likeMatch(pattern, text);
          if (result != Like::noMatch) return result;
        }
      }
      return Like::noWildcardMatch;
    }
    const unsigned c2 = readCharacter(text);
    if (c == c2) continue;
    if (c < 0x80 && c2 < 0x80 && asciiLower(c) == asciiLower(c2)) continue;
    if (c == '_' && c2 != 0) continue;
    return Like::noMatch;
  }
  return *text == 0 ? Like::match : Like::noMatch;
}

template <class Row>
bool byKey(const Row& a, const Row& b) {
  return std::tie(a.name, a.localId) < std::tie(b.name, b.localId);
}

qint64 integerOf(const SqlValue& value) { return std::get<qint64>(value); }

}  // namespace

// A build by the warm-up: the rows read so far, in rowid order up to `frontier`.
struct FoldedSearchIndex::Pending {
  qint64 dataVersion = 0;
  qint64 changes = 0;
  drift_change_counts::Frontier newest;
  qint64 frontier = std::numeric_limits<qint64>::min();
  bool read = false;
  bool sorted = false;
  std::vector<Row> rows;
  Snapshot snapshot;
};

const FoldedSearchIndex::Source& productSearchSource() {
  static const FoldedSearchIndex::Source source{
      "pos_products", {"name", "category", "unit", "template_fields_json"}, "products"};
  return source;
}

const FoldedSearchIndex::Source& serviceSearchSource() {
  static const FoldedSearchIndex::Source source{"pos_services", {"name", "category"}, "services"};
  return source;
}

FoldedSearchIndex::FoldedSearchIndex(DriftConnection& connection, Source source)
    : connection_(connection), source_(std::move(source)) {}

FoldedSearchIndex::~FoldedSearchIndex() = default;

std::optional<std::vector<std::string>> FoldedSearchIndex::search(std::string_view needle, int limit) {
  if (needle.find('\0') != std::string_view::npos) return std::nullopt;
  const bool wildcards = needle.find_first_of("%_") != std::string_view::npos;
  if (wildcards && needle.size() + 2 > likePatternLimit) return std::nullopt;
  if (connection_.inTransaction()) return std::nullopt;
  refresh();
  std::vector<std::string> ids;
  if (needle.empty()) {
    for (std::size_t i = 0; i < rows_.size() && static_cast<int>(ids.size()) < limit; ++i) {
      ids.push_back(rows_[i].localId);
    }
    return ids;
  }
  if (wildcards || irregular_ > 0 || !plainUtf8(needle)) return matchEachRow(needle, limit);
  // Every row's text starts with a NUL, so a match never runs into the next row; after a
  // match the search goes on from the next row.
  std::size_t from = 0;
  while (static_cast<int>(ids.size()) < limit) {
    const void* hit = memmem(text_.data() + from, text_.size() - from, needle.data(), needle.size());
    if (hit == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    const auto row = std::prev(std::upper_bound(
        rows_.begin(), rows_.end(), at, [](std::size_t offset, const Row& r) { return offset < r.offset; }));
    ids.push_back(row->localId);
    from = row->offset + row->length;
  }
  return ids;
}

std::vector<std::string> FoldedSearchIndex::matchEachRow(std::string_view needle, int limit) const {
  std::string pattern;
  pattern.reserve(needle.size() + 2);
  pattern.append("%").append(needle).append("%");
  const auto* like = reinterpret_cast<const unsigned char*>(pattern.c_str());
  std::vector<std::string> ids;
  for (const Row& row : rows_) {
    if (static_cast<int>(ids.size()) >= limit) break;
    // Each column is the text between its leading NUL and the next one (the next
    // column's, the next row's, or the one that ends text_).
    const char* column = text_.data() + row.offset;
    const char* end = column + row.length;
    while (column < end) {
      const char* value = column + 1;
      if (likeMatch(like, reinterpret_cast<const unsigned char*>(value)) == Like::match) {
        ids.push_back(row.localId);
        break;
      }
      column = value + strlen(value);
    }
  }
  return ids;
}

std::string FoldedSearchIndex::selectColumns() const {
  std::string sql = "SELECT rowid, local_id, name";
  for (const char* column : source_.columns) sql += std::string(", ") + column;
  return sql + " FROM main." + source_.table;
}

std::vector<FoldedSearchIndex::Row> FoldedSearchIndex::readRows(const std::string& where) const {
  std::vector<Row> rows;
  const int columns = static_cast<int>(source_.columns.size());
  connection_.queryRows(selectColumns() + where, {}, [&](sqlite3_stmt* row) {
    std::string text = foldedColumns(row, 3, columns);
    const bool plain = plainUtf8(text);
    rows.push_back({std::string(bytesOf(row, 2)), std::string(bytesOf(row, 1)), sqlite3_column_int64(row, 0),
                    0, 0, plain, std::move(text)});
  });
  std::sort(rows.begin(), rows.end(), byKey<Row>);
  return rows;
}

std::string FoldedSearchIndex::staleTable() const { return std::string("sv_search_stale_") + source_.tag; }

qint64 FoldedSearchIndex::currentDataVersion() const {
  return integerOf(connection_.queryValue("PRAGMA data_version"));
}

void FoldedSearchIndex::install() {
  if (installed_) return;
  const std::string trigger = std::string("sv_search_") + source_.tag;
  const std::string table = std::string("main.") + source_.table;
  const auto mark = [&](const char* row) {
    return "INSERT INTO " + staleTable() + " VALUES (" + row + ".local_id); ";
  };
  std::string columns = "local_id, name";
  for (const char* column : source_.columns) columns += std::string(", ") + column;
  // No key and no OR IGNORE: a trigger statement takes the conflict handling of the
  // statement that fired it, and an upsert (a sale writing its products back) would fail
  // on an id marked twice. The repeats are read once.
  connection_.execute("CREATE TEMP TABLE IF NOT EXISTS " + staleTable() + " (local_id TEXT)");
  connection_.execute("CREATE TEMP TRIGGER IF NOT EXISTS " + trigger + "_insert AFTER INSERT ON " + table +
                      " BEGIN " + mark("new") + "END");
  connection_.execute("CREATE TEMP TRIGGER IF NOT EXISTS " + trigger + "_delete AFTER DELETE ON " + table +
                      " BEGIN " + mark("old") + "END");
  connection_.execute("CREATE TEMP TRIGGER IF NOT EXISTS " + trigger + "_update AFTER UPDATE OF " + columns +
                      " ON " + table + " BEGIN " + mark("old") + mark("new") + "END");
  installed_ = true;
}

void FoldedSearchIndex::refresh() {
  install();
  const qint64 dataVersion = currentDataVersion();
  if (dataVersion_ != dataVersion) {
    pending_.reset();
    catchUp(dataVersion);
    return;
  }
  std::vector<std::string> stale;
  connection_.queryRows("SELECT local_id FROM " + staleTable(), {},
                        [&](sqlite3_stmt* row) { stale.emplace_back(bytesOf(row, 0)); });
  if (stale.empty()) return;
  dataVersion_.reset();  // until the marked rows are read again
  // Only this connection wrote since: what the count counted since, its marks name.
  const qint64 changes = drift_change_counts::searchChanges(connection_, source_.table);
  const drift_change_counts::Frontier newest = drift_change_counts::newest(connection_, source_.table);
  std::vector<Row> added = readRows(" WHERE local_id IN (SELECT local_id FROM " + staleTable() + ")");
  connection_.execute("DELETE FROM " + staleTable());
  layOut(std::move(stale), std::move(added));
  markRead(changes, newest);
  dataVersion_ = dataVersion;
}

void FoldedSearchIndex::layOut(std::vector<std::string> dropped, std::vector<Row> added) {
  // A sale writes its products' whole rows back with only the stock changed: those rows
  // keep their place and text, and nothing needs laying out again.
  std::unordered_set<std::string> unchanged;
  std::erase_if(added, [&](const Row& row) {
    const auto held = std::lower_bound(rows_.begin(), rows_.end(), row, byKey<Row>);
    if (held == rows_.end() || held->name != row.name || held->localId != row.localId) return false;
    if (std::string_view(text_).substr(held->offset, held->length) != row.fresh) return false;
    if (held->rowid != row.rowid) snapshot_.reset();
    held->rowid = row.rowid;
    unchanged.insert(row.localId);
    return true;
  });
  std::erase_if(dropped, [&](const std::string& id) { return unchanged.contains(id); });
  if (!dropped.empty() || !added.empty()) merge(dropped, std::move(added));
}

void FoldedSearchIndex::markRead(qint64 changes, const drift_change_counts::Frontier& newest) {
  seenChanges_ = changes;
  frontier_ = newest;
}

void FoldedSearchIndex::catchUp(qint64 dataVersion) {
  dataVersion_.reset();
  // Read before the rows: a change made while they are read is taken for one after.
  const qint64 changes = drift_change_counts::searchChanges(connection_, source_.table);
  const drift_change_counts::Frontier newest = drift_change_counts::newest(connection_, source_.table);
  if (seenChanges_ && *seenChanges_ == changes && changes >= 0 &&
      drift_change_counts::stillAt(connection_, source_.table, frontier_)) {
    // No searched value changed and no row went: the rows past the newest held (another
    // connection's new rows) and this connection's marked ones are all there is to read.
    // A row written again whole under a new rowid is read as new and replaces the one held.
    std::vector<std::string> dropped;
    connection_.queryRows("SELECT local_id FROM " + staleTable(), {},
                          [&](sqlite3_stmt* row) { dropped.emplace_back(bytesOf(row, 0)); });
    std::vector<Row> added = readRows(" WHERE rowid > " + std::to_string(frontier_.row) +
                                      " OR local_id IN (SELECT local_id FROM " + staleTable() + ")");
    connection_.execute("DELETE FROM " + staleTable());
    for (const Row& row : added) dropped.push_back(row.localId);
    layOut(std::move(dropped), std::move(added));
    markRead(changes, newest);
    dataVersion_ = dataVersion;
    return;
  }
  // The table read below sees every change, this connection's marked ones included.
  connection_.execute("DELETE FROM " + staleTable());
  if (!snapshot_) {
    std::vector<const Row*> held;
    held.reserve(rows_.size());
    for (const Row& row : rows_) held.push_back(&row);
    std::sort(held.begin(), held.end(), [](const Row* a, const Row* b) { return a->rowid < b->rowid; });
    snapshot_.emplace();
    snapshot_->bytes.reserve(text_.size() + rows_.size() * 48);
    std::string rowBytes;
    for (const Row* row : held) {
      rowBytes.clear();
      appendRowBytes(rowBytes, row->localId, row->name,
                     std::string_view(text_).substr(row->offset, row->length));
      snapshot_->add(row->rowid, rowBytes);
    }
  }
  Snapshot was = std::move(*snapshot_);
  snapshot_.reset();
  // The table in rowid order beside the snapshot, front to back: a row that is missing,
  // new or different in any searched byte is laid out again. The new snapshot is made
  // only from the first difference on; most commits elsewhere change no searched byte.
  Snapshot now;
  bool diverged = false;
  std::size_t matched = 0;  // leading rows equal to the snapshot's while nothing differed
  const auto diverge = [&] {
    if (diverged) return;
    diverged = true;
    now.bytes.reserve(was.bytes.size() + 4096);
    now.bytes.assign(was.bytes, 0, matched == 0 ? 0 : was.ends[matched - 1]);
    now.rowids.assign(was.rowids.begin(), was.rowids.begin() + static_cast<std::ptrdiff_t>(matched));
    now.ends.assign(was.ends.begin(), was.ends.begin() + static_cast<std::ptrdiff_t>(matched));
  };
  std::vector<std::string> dropped;
  std::vector<Row> added;
  std::size_t next = 0;
  const auto heldBytes = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : was.ends[i - 1];
    return std::string_view(was.bytes).substr(begin, was.ends[i] - begin);
  };
  const auto drop = [&](std::size_t i) {
    diverge();
    dropped.emplace_back(localIdOf(heldBytes(i)));
  };
  const int columns = static_cast<int>(source_.columns.size());
  std::string rowBytes;
  connection_.queryRows(selectColumns() + " ORDER BY rowid", {}, [&](sqlite3_stmt* row) {
    const qint64 rowid = sqlite3_column_int64(row, 0);
    const std::string_view localId = bytesOf(row, 1);
    const std::string_view name = bytesOf(row, 2);
    rowBytes.clear();
    appendRowBytes(rowBytes, localId, name, {});
    const std::size_t foldedAt = rowBytes.size();
    appendFolded(rowBytes, row, 3, columns);
    while (next < was.rowids.size() && was.rowids[next] < rowid) drop(next++);
    if (next < was.rowids.size() && was.rowids[next] == rowid) {
      if (heldBytes(next) == rowBytes) {
        ++next;
        if (diverged) {
          now.add(rowid, rowBytes);
        } else {
          ++matched;
        }
        return;
      }
      drop(next++);
    }
    diverge();
    now.add(rowid, rowBytes);
    std::string text = rowBytes.substr(foldedAt);
    const bool plain = plainUtf8(text);
    added.push_back({std::string(name), std::string(localId), rowid, 0, 0, plain, std::move(text)});
  });
  while (next < was.rowids.size()) drop(next++);
  std::sort(added.begin(), added.end(), byKey<Row>);
  if (!dropped.empty() || !added.empty()) merge(dropped, std::move(added));
  snapshot_ = diverged ? std::move(now) : std::move(was);
  markRead(changes, newest);
  dataVersion_ = dataVersion;
}

bool FoldedSearchIndex::warm(WorkSlice& slice) {
  install();
  const qint64 dataVersion = currentDataVersion();
  // Built before: what changed since is one pass at most.
  if (dataVersion_ || !rows_.empty()) {
    refresh();
    slice.spend();
    return false;
  }
  if (pending_ && pending_->dataVersion != dataVersion) pending_.reset();
  try {
    if (!pending_) {
      // Every row is read below; the marks of writes made between slices are read at the end.
      connection_.execute("DELETE FROM " + staleTable());
      pending_ = std::make_unique<Pending>();
      pending_->dataVersion = dataVersion;
      pending_->changes = drift_change_counts::searchChanges(connection_, source_.table);
      pending_->newest = drift_change_counts::newest(connection_, source_.table);
    }
    Pending& p = *pending_;
    if (!p.read) {
      const int columns = static_cast<int>(source_.columns.size());
      bool more = false;
      std::string rowBytes;
      connection_.queryRowsWhile(
          selectColumns() + " WHERE rowid > ? ORDER BY rowid", {p.frontier}, [&](sqlite3_stmt* row) {
            p.frontier = sqlite3_column_int64(row, 0);
            std::string text = foldedColumns(row, 3, columns);
            rowBytes.clear();
            appendRowBytes(rowBytes, bytesOf(row, 1), bytesOf(row, 2), text);
            p.snapshot.add(p.frontier, rowBytes);
            const bool plain = plainUtf8(text);
            p.rows.push_back({std::string(bytesOf(row, 2)), std::string(bytesOf(row, 1)), p.frontier, 0, 0,
                              plain, std::move(text)});
            more = slice.spend();
            return !more;
          });
      p.read = !more;
      // Ordering and laying out get a slice each: each takes about as long as a slice of
      // reading.
      return true;
    }
    if (!p.sorted) {
      std::sort(p.rows.begin(), p.rows.end(), byKey<Row>);
      p.sorted = true;
      slice.spend(static_cast<qint64>(p.rows.size()));
      return true;
    }
    merge({}, std::move(p.rows));
    snapshot_ = std::move(p.snapshot);
    slice.spend(static_cast<qint64>(rows_.size()));
    markRead(p.changes, p.newest);
    dataVersion_ = p.dataVersion;
    pending_.reset();
    refresh();
    return false;
  } catch (...) {
    pending_.reset();
    throw;
  }
}

void FoldedSearchIndex::merge(const std::vector<std::string>& dropped, std::vector<Row> added) {
  snapshot_.reset();
  const std::unordered_set<std::string_view> droppedIds(dropped.begin(), dropped.end());
  std::vector<Row> rows;
  rows.reserve(rows_.size() + added.size());
  std::string text;
  text.reserve(text_.size() + added.size() * 64);
  std::size_t irregular = 0;
  const auto place = [&](Row&& row, std::string_view folded) {
    row.offset = text.size();
    row.length = folded.size();
    text.append(folded);
    row.fresh = std::string();
    if (!row.plain) ++irregular;
    rows.push_back(std::move(row));
  };
  auto next = added.begin();
  for (Row& old : rows_) {
    if (droppedIds.contains(old.localId)) continue;
    for (; next != added.end() && byKey(*next, old); ++next) {
      place(std::move(*next), next->fresh);
    }
    const std::string_view folded(text_.data() + old.offset, old.length);
    place(std::move(old), folded);
  }
  for (; next != added.end(); ++next) place(std::move(*next), next->fresh);
  rows_ = std::move(rows);
  text_ = std::move(text);
  irregular_ = irregular;
}
