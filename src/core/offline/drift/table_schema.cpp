/*
 * Turns a table's schema into SQL text and refuses unsuitable writes before any SQL runs. Table in
 * typed_table.h calls checkWrite first, then builds the statement from the same value set's
 * presence flags. Column names, `?` marks and bound values must all follow schema column order,
 * since nothing but position ties them together. Names, defaults and filters are pasted in as SQL,
 * while values travel as parameters.
 */
#include "core/offline/drift/table_schema.h"

namespace {

const char* sqlTypeName(SqlType type) {
  switch (type) {
    case SqlType::text: return "TEXT";
    case SqlType::real: return "REAL";
    // Date-times share INTEGER because they are stored as whole Unix seconds.
    case SqlType::integer:
    case SqlType::dateTime: return "INTEGER";
  }
  return "TEXT";
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::vector<std::string> presentNames(const TableSchema& schema, const std::vector<bool>& present) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    if (present[i]) names.push_back(schema.columns[i].sqlName);
  }
  return names;
}

std::string whereClause(const std::string& where) {
  return where.empty() ? std::string() : " WHERE " + where;
}

QString describeFailures(const QString& valueSetClass,
                         const std::vector<InvalidDataError::Failure>& failures) {
  QStringList lines;
  for (const auto& failure : failures) lines << failure.field + QStringLiteral(": ") + failure.reason;
  return QStringLiteral("Invalid data in %1: %2").arg(valueSetClass, lines.join(QStringLiteral("; ")));
}

}  // namespace

std::string ColumnSchema::definition() const {
  std::string out = sqlName + " " + sqlTypeName(type) + (nullable ? " NULL" : " NOT NULL");
  // The default is copied verbatim, so a text default carries its own SQL quotes, as in 'pending'.
  if (defaultSql != nullptr) out += std::string(" DEFAULT ") + defaultSql;
  if (constraint != nullptr) out += std::string(" ") + constraint;
  return out;
}

std::string TableSchema::createStatement() const {
  std::vector<std::string> parts;
  for (const auto& column : columns) parts.push_back(column.definition());
  parts.push_back("PRIMARY KEY (" + primaryKey + ")");
  // IF NOT EXISTS leaves an existing table untouched, so a changed declaration does not alter it.
  return "CREATE TABLE IF NOT EXISTS " + name + " (" + joined(parts, ", ") + ")";
}

std::size_t TableSchema::primaryKeyIndex() const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].sqlName == primaryKey) return i;
  }
  return 0;
}

// The base class is initialised before failures_, so the message is built from the list before it
// is moved.
InvalidDataError::InvalidDataError(const QString& valueSetClass, std::vector<Failure> failures)
    : std::runtime_error(describeFailures(valueSetClass, failures).toStdString()),
      failures_(std::move(failures)) {}

// Gathers every failure before throwing, so one error reports them all. NULL in a NOT NULL column
// fails for both kinds, even with a default; an absent column matters only to an insert, and only
// without a default. `cells` needs an entry for each column.
void checkWrite(const TableSchema& schema, const std::vector<CellState>& cells, WriteKind kind) {
  std::vector<InvalidDataError::Failure> failures;
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    const ColumnSchema& column = schema.columns[i];
    if (cells[i] == CellState::null && !column.nullable) {
      failures.push_back({column.fieldName, QStringLiteral("is not NULL-able")});
    } else if (cells[i] == CellState::absent && kind == WriteKind::insert && column.requiredOnInsert()) {
      failures.push_back({column.fieldName, QStringLiteral("is required, but not present")});
    }
  }
  if (!failures.empty()) throw InvalidDataError(schema.valueSetClass, std::move(failures));
}

namespace tablesql {

std::string insert(const TableSchema& schema, const std::vector<bool>& present) {
  const auto names = presentNames(schema, present);
  // SQLite does not accept an empty column list, so an insert with nothing present takes this
  // form.
  if (names.empty()) return "INSERT INTO " + schema.name + " DEFAULT VALUES";
  const std::vector<std::string> marks(names.size(), "?");
  return "INSERT INTO " + schema.name + " (" + joined(names, ", ") + ") VALUES (" + joined(marks, ", ") + ")";
}

// `excluded` refers to the row that failed to insert, so the update binds no further values. With
// local_id as key and name present, the tail is "ON CONFLICT(local_id) DO UPDATE SET name =
// excluded.name"; with the key alone it is DO NOTHING.
std::string insertOrUpdate(const TableSchema& schema, const std::vector<bool>& present) {
  std::vector<std::string> assignments;
  for (const auto& name : presentNames(schema, present)) {
    if (name != schema.primaryKey) assignments.push_back(name + " = excluded." + name);
  }
  const std::string action = assignments.empty() ? "NOTHING" : "UPDATE SET " + joined(assignments, ", ");
  return insert(schema, present) + " ON CONFLICT(" + schema.primaryKey + ") DO " + action;
}

// The SET marks precede those in `where`, so Table::update binds the present values first and the
// filter's after them. It returns early for an empty set, which would leave SET without
// assignments.
std::string update(const TableSchema& schema, const std::vector<bool>& present, const std::string& where) {
  std::vector<std::string> assignments;
  for (const auto& name : presentNames(schema, present)) assignments.push_back(name + " = ?");
  return "UPDATE " + schema.name + " SET " + joined(assignments, ", ") + whereClause(where);
}

std::string deleteRows(const TableSchema& schema, const std::string& where) {
  return "DELETE FROM " + schema.name + whereClause(where);
}

std::string select(const TableSchema& schema, const std::string& where, const std::string& orderBy) {
  std::vector<std::string> names;
  // Table::readInOrder fetches cells by index, so this list must keep schema order.
  for (const auto& column : schema.columns) names.push_back(column.sqlName);
  std::string sql = "SELECT " + joined(names, ", ") + " FROM " + schema.name + whereClause(where);
  if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
  return sql;
}

}  // namespace tablesql

// An underscore is dropped and raises the next other character: "template_fields_json" gives
// "templateFieldsJson", and "a__b" gives "aB".
QString fieldNameOf(const std::string& sqlName) {
  QString out;
  bool upper = false;
  for (const char c : sqlName) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? QChar::fromLatin1(c).toUpper() : QChar::fromLatin1(c);
    upper = false;
  }
  return out;
}
