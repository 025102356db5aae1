#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

// The SQL side of one typed table, made once from its declaration (typed_table.h):
// it drives the CREATE TABLE text, the insert/update/select texts and the write check.

enum class SqlType { text, real, integer, dateTime };

struct ColumnSchema {
  std::string sqlName;  // "template_fields_json"
  QString fieldName;    // "templateFieldsJson": the row and value-set member
  SqlType type = SqlType::text;
  bool nullable = false;
  const char* defaultSql = nullptr;  // constant SQL default, or none
  const char* constraint = nullptr;  // REFERENCES clause or UNIQUE, or none

  // An insert must give a value: NOT NULL and no default.
  bool requiredOnInsert() const { return !nullable && defaultSql == nullptr; }
  // "TEXT NOT NULL DEFAULT 'pending'", as the column appears in CREATE TABLE.
  std::string definition() const;
};

struct TableSchema {
  std::string name;        // "pos_products"
  QString rowClass;        // "DriftProduct"
  QString valueSetClass;   // "PosProductsCompanion"
  std::string primaryKey;  // "local_id"
  std::vector<ColumnSchema> columns;

  std::string createStatement() const;
  std::size_t primaryKeyIndex() const;
};

// One member of a value set as a write sees it: absent, or present with a value or NULL.
enum class CellState { absent, value, null };

enum class WriteKind { insert, update };

// A value set refused by the write check before any SQL ran. The text names the set
// and every failing field with its reason.
class InvalidDataError : public std::runtime_error {
 public:
  struct Failure {
    QString field;
    QString reason;
  };
  InvalidDataError(const QString& valueSetClass, std::vector<Failure> failures);
  const std::vector<Failure>& failures() const { return failures_; }

 private:
  std::vector<Failure> failures_;
};

// A stored row that breaks the schema (a NULL in a NOT NULL column) could not be read.
class InvalidRowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws InvalidDataError when `cells` (one per column, in column order) does not suit `kind`.
void checkWrite(const TableSchema& schema, const std::vector<CellState>& cells, WriteKind kind);

// SQL texts over the present columns of a value set; every value is a `?` parameter
// bound in column order. `present` holds one flag per column.
namespace tablesql {
std::string insert(const TableSchema& schema, const std::vector<bool>& present);
// Insert, or update every present column but the key when the key already exists.
std::string insertOrUpdate(const TableSchema& schema, const std::vector<bool>& present);
// `where` is SQL written by the caller with `?` for its values; empty matches every row.
std::string update(const TableSchema& schema, const std::vector<bool>& present, const std::string& where);
std::string deleteRows(const TableSchema& schema, const std::string& where);
std::string select(const TableSchema& schema, const std::string& where, const std::string& orderBy);
}  // namespace tablesql

// "local_id" -> "localId": the row field name of a column.
QString fieldNameOf(const std::string& sqlName);
