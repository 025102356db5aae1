#include "core/offline/drift/drift_search_index.h"

#include <sqlite3.h>

#include <string.h>

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "core/offline/drift/drift_connection.h"

namespace {

std::string columnBytes(sqlite3_stmt* row, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
  return text == nullptr ? std::string()
                         : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, index)));
}

// Each non-NULL column after a NUL byte, as lower() returns it and as far as LIKE reads
// it: A-Z folded, and nothing from a NUL inside the value on. A needle holds no NUL, so
// it never matches across two columns.
std::string foldedColumns(sqlite3_stmt* row, int first, int count) {
  std::string folded;
  for (int i = first; i < first + count; ++i) {
    if (sqlite3_column_type(row, i) == SQLITE_NULL) continue;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
    if (text == nullptr) continue;
    folded.push_back('\0');
    for (const char* c = text; *c != '\0'; ++c)
      folded.push_back(*c >= 'A' && *c <= 'Z' ? *c + ('a' - 'A') : *c);
  }
  return folded;
}

template <class Row>
bool byKey(const Row& a, const Row& b) {
  return std::tie(a.name, a.localId) < std::tie(b.name, b.localId);
}

qint64 integerOf(const SqlValue& value) { return std::get<qint64>(value); }

}  // namespace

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

std::optional<std::vector<std::string>> FoldedSearchIndex::search(std::string_view needle, int limit) {
  if (needle.find_first_of(std::string_view("%_\0", 3)) != std::string_view::npos) return std::nullopt;
  if (connection_.inTransaction()) return std::nullopt;
  refresh();
  std::vector<std::string> ids;
  if (needle.empty()) {
    for (std::size_t i = 0; i < rows_.size() && static_cast<int>(ids.size()) < limit; ++i) {
      ids.push_back(rows_[i].localId);
    }
    return ids;
  }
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

std::vector<FoldedSearchIndex::Row> FoldedSearchIndex::readRows(const std::string& where) const {
  std::string sql = "SELECT local_id, name";
  for (const char* column : source_.columns) sql += std::string(", ") + column;
  sql += std::string(" FROM main.") + source_.table + where;
  std::vector<Row> rows;
  const int columns = static_cast<int>(source_.columns.size());
  connection_.queryRows(sql, {}, [&](sqlite3_stmt* row) {
    rows.push_back({columnBytes(row, 1), columnBytes(row, 0), 0, 0, foldedColumns(row, 2, columns)});
  });
  std::sort(rows.begin(), rows.end(), byKey<Row>);
  return rows;
}

std::string FoldedSearchIndex::staleTable() const { return std::string("sv_search_stale_") + source_.tag; }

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
  const qint64 dataVersion = integerOf(connection_.queryValue("PRAGMA data_version"));
  if (dataVersion_ != dataVersion) {
    rebuild(dataVersion);
    return;
  }
  std::vector<std::string> stale;
  connection_.queryRows("SELECT local_id FROM " + staleTable(), {},
                        [&](sqlite3_stmt* row) { stale.push_back(columnBytes(row, 0)); });
  if (stale.empty()) return;
  dataVersion_.reset();  // until the marked rows are read again
  std::vector<Row> added = readRows(" WHERE local_id IN (SELECT local_id FROM " + staleTable() + ")");
  connection_.execute("DELETE FROM " + staleTable());
  // A sale writes its products' whole rows back with only the stock changed: those rows
  // keep their place and text, and nothing needs laying out again.
  std::unordered_set<std::string> unchanged;
  std::erase_if(added, [&](const Row& row) {
    const auto held = std::lower_bound(rows_.begin(), rows_.end(), row, byKey<Row>);
    if (held == rows_.end() || held->name != row.name || held->localId != row.localId) return false;
    if (std::string_view(text_).substr(held->offset, held->length) != row.fresh) return false;
    unchanged.insert(row.localId);
    return true;
  });
  std::erase_if(stale, [&](const std::string& id) { return unchanged.contains(id); });
  if (!stale.empty()) merge(stale, std::move(added));
  dataVersion_ = dataVersion;
}

void FoldedSearchIndex::rebuild(qint64 dataVersion) {
  dataVersion_.reset();
  rows_.clear();
  text_.clear();
  connection_.execute("DELETE FROM " + staleTable());
  merge({}, readRows(""));
  dataVersion_ = dataVersion;
}

void FoldedSearchIndex::merge(const std::vector<std::string>& dropped, std::vector<Row> added) {
  const std::unordered_set<std::string_view> droppedIds(dropped.begin(), dropped.end());
  std::vector<Row> rows;
  rows.reserve(rows_.size() + added.size());
  std::string text;
  text.reserve(text_.size() + added.size() * 64);
  const auto place = [&](Row&& row, std::string_view folded) {
    row.offset = text.size();
    row.length = folded.size();
    text.append(folded);
    row.fresh = std::string();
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
}
