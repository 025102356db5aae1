#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Statement.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/offline/drift/drift_connection.h"
#include "core/offline/drift/sql_value.h"
#include "core/offline/drift/table_schema.h"
#include "core/values/date_time.h"
#include "core/values/json.h"

// The typed tables. Each table is declared once, as a plain row struct with one member
// per column and a TableDefinition<Row> that lists its columns with member pointers;
// everything else (CREATE TABLE text, row reading, value sets, write check, equality,
// hash, text and JSON forms) is generic over that declaration.

// ---- Field types ----------------------------------------------------------------

template <class T>
struct FieldTraits;

template <>
struct FieldTraits<QString> {
  static constexpr SqlType type = SqlType::text;
  static SqlValue toSql(const QString& value) { return value; }
  static QString fromSql(const SQLite::Column& column) { return readSqlText(column); }
  static Json toJson(const QString& value) { return json::fromText(value); }
  static QString describe(const QString& value) { return value; }
};

template <>
struct FieldTraits<double> {
  static constexpr SqlType type = SqlType::real;
  static SqlValue toSql(double value) { return value; }
  static double fromSql(const SQLite::Column& column) { return column.getDouble(); }
  static Json toJson(double value) { return value; }
  static QString describe(double value) { return QString::number(value); }
};

template <>
struct FieldTraits<qint64> {
  static constexpr SqlType type = SqlType::integer;
  static SqlValue toSql(qint64 value) { return value; }
  static qint64 fromSql(const SQLite::Column& column) { return column.getInt64(); }
  static Json toJson(qint64 value) { return value; }
  static QString describe(qint64 value) { return QString::number(value); }
};

// Date-times are whole Unix seconds (the fraction dropped towards the past) and read
// back as local time.
template <>
struct FieldTraits<DateTime> {
  static constexpr SqlType type = SqlType::dateTime;
  static SqlValue toSql(const DateTime& value) { return value.secondsSinceEpoch(); }
  static DateTime fromSql(const SQLite::Column& column) { return DateTime::fromSeconds(column.getInt64()); }
  static Json toJson(const DateTime& value) { return value.millisecondsSinceEpoch(); }
  static QString describe(const DateTime& value) { return value.toIso8601(); }
};

template <class T>
struct NullableField {
  static constexpr bool value = false;
  using Base = T;
};
template <class T>
struct NullableField<std::optional<T>> {
  static constexpr bool value = true;
  using Base = T;
};

// ---- Declarations ----------------------------------------------------------------

// One column of a row struct: its SQL name, the member, and its constant default and
// constraint text. The SQL type and NULL-ability follow from the member's type.
template <class Row, class T>
struct Column {
  const char* sqlName;
  T Row::*member;
  const char* defaultSql = nullptr;
  const char* constraint = nullptr;
};

template <class Row, class T>
constexpr Column<Row, T> column(const char* sqlName, T Row::*member, const char* defaultSql = nullptr,
                                const char* constraint = nullptr) {
  return {sqlName, member, defaultSql, constraint};
}

struct TableNames {
  const char* table;
  const char* rowClass;
  const char* valueSetClass;
  const char* primaryKey = "local_id";
};

// Specialised once per typed table (drift_rows.h): `names` and a tuple `columns`.
template <class Row>
struct TableDefinition;

template <class Row>
concept DriftRow = requires {
  TableDefinition<Row>::columns;
};

namespace drift_detail {

template <class Row>
constexpr std::size_t columnCount = std::tuple_size_v<std::decay_t<decltype(TableDefinition<Row>::columns)>>;

template <class Row, class F>
void forEachColumn(F&& f) {
  std::apply(
      [&](const auto&... columns) {
        std::size_t index = 0;
        (f(index++, columns), ...);
      },
      TableDefinition<Row>::columns);
}

template <class Row>
TableSchema makeSchema() {
  const TableNames& names = TableDefinition<Row>::names;
  TableSchema schema{names.table,
                     QString::fromLatin1(names.rowClass),
                     QString::fromLatin1(names.valueSetClass),
                     names.primaryKey,
                     {}};
  forEachColumn<Row>([&](std::size_t, const auto& column) {
    using T = std::decay_t<decltype(std::declval<Row>().*(column.member))>;
    using Traits = FieldTraits<typename NullableField<T>::Base>;
    schema.columns.push_back({column.sqlName, fieldNameOf(column.sqlName), Traits::type,
                              NullableField<T>::value, column.defaultSql, column.constraint});
  });
  return schema;
}

template <class T>
SqlValue toSql(const T& value) {
  if constexpr (NullableField<T>::value) {
    if (!value) return std::monostate{};
    return FieldTraits<typename NullableField<T>::Base>::toSql(*value);
  } else {
    return FieldTraits<T>::toSql(value);
  }
}

template <class T>
Json toJson(const T& value) {
  if constexpr (NullableField<T>::value) {
    return value ? FieldTraits<typename NullableField<T>::Base>::toJson(*value) : Json(nullptr);
  } else {
    return FieldTraits<T>::toJson(value);
  }
}

template <class T>
QString describe(const T& value) {
  if constexpr (NullableField<T>::value) {
    return value ? FieldTraits<typename NullableField<T>::Base>::describe(*value) : QStringLiteral("null");
  } else {
    return FieldTraits<T>::describe(value);
  }
}

template <class T>
bool fieldEquals(const T& a, const T& b) {
  if constexpr (NullableField<T>::value) {
    if (!a || !b) return !a && !b;
    return fieldEquals(*a, *b);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return a.isAtSameMomentAs(b);  // a date-time read back is local; the instant is what counts
  } else {
    return a == b;
  }
}

template <class T>
size_t fieldHash(const T& value, size_t seed) {
  if constexpr (NullableField<T>::value) {
    return value ? fieldHash(*value, seed) : qHash(0, seed);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return qHash(value.microsecondsSinceEpoch(), seed);
  } else if constexpr (std::is_same_v<T, double>) {
    return qHash(value == 0.0 ? 0.0 : value, seed);  // -0.0 equals 0.0
  } else {
    return qHash(value, seed);
  }
}

}  // namespace drift_detail

// The SQL description of Row's table, made once.
template <DriftRow Row>
const TableSchema& tableSchema() {
  static const TableSchema schema = drift_detail::makeSchema<Row>();
  return schema;
}

// ---- Row values -------------------------------------------------------------------

// Equal when every field is equal: reals by value (NaN never equal), date-times by
// instant, absent optional values equal to each other.
template <DriftRow Row>
bool operator==(const Row& a, const Row& b) {
  bool equal = true;
  drift_detail::forEachColumn<Row>([&](std::size_t, const auto& column) {
    equal = equal && drift_detail::fieldEquals(a.*(column.member), b.*(column.member));
  });
  return equal;
}

template <DriftRow Row>
size_t qHash(const Row& row, size_t seed = 0) {
  drift_detail::forEachColumn<Row>(
      [&](std::size_t, const auto& column) { seed = drift_detail::fieldHash(row.*(column.member), seed); });
  return seed;
}

// "DriftProductVariant(localId: tee-size-l, productLocalId: tee, ...)".
template <DriftRow Row>
QString rowToString(const Row& row) {
  QStringList fields;
  const TableSchema& schema = tableSchema<Row>();
  drift_detail::forEachColumn<Row>([&](std::size_t i, const auto& column) {
    fields << schema.columns[i].fieldName + QStringLiteral(": ") +
                  drift_detail::describe(row.*(column.member));
  });
  return schema.rowClass + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Keyed by field name in column order; date-times as milliseconds since the epoch.
template <DriftRow Row>
Json rowToJson(const Row& row) {
  Json object = Json::object();
  const TableSchema& schema = tableSchema<Row>();
  drift_detail::forEachColumn<Row>([&](std::size_t i, const auto& column) {
    object[schema.columns[i].fieldName.toStdString()] = drift_detail::toJson(row.*(column.member));
  });
  return object;
}

// ---- Value sets ---------------------------------------------------------------------

// The values of one insert or update of Row's table: each column absent, or present
// with a value or with NULL. Absent columns are left out of the statement, so an insert
// lets SQLite apply the default and an update leaves the column as it is.
template <DriftRow Row>
class ValueSet {
 public:
  static constexpr std::size_t columnCount = drift_detail::columnCount<Row>;

  ValueSet() = default;

  // Every column present, from a whole row (an empty optional gives NULL).
  static ValueSet fromRow(const Row& row) {
    ValueSet set;
    drift_detail::forEachColumn<Row>([&](std::size_t i, const auto& column) {
      set.cells_[i] = drift_detail::toSql(row.*(column.member));
    });
    return set;
  }

  // Makes the column of `member` present with `value` (an empty optional gives NULL).
  template <class T, class V>
  ValueSet& set(T Row::*member, V&& value) {
    cells_[indexOf(member)] = drift_detail::toSql(T(std::forward<V>(value)));
    return *this;
  }
  // Makes the column present with NULL; the write check refuses it for a NOT NULL column.
  template <class T>
  ValueSet& setNull(T Row::*member) {
    cells_[indexOf(member)] = SqlValue(std::monostate{});
    return *this;
  }
  template <class T>
  ValueSet& unset(T Row::*member) {
    cells_[indexOf(member)].reset();
    return *this;
  }
  template <class T>
  bool isPresent(T Row::*member) const {
    return cells_[indexOf(member)].has_value();
  }

  bool isEmpty() const {
    for (const auto& cell : cells_) {
      if (cell) return false;
    }
    return true;
  }
  std::vector<bool> presence() const {
    std::vector<bool> present;
    for (const auto& cell : cells_) present.push_back(cell.has_value());
    return present;
  }
  std::vector<CellState> cellStates() const {
    std::vector<CellState> states;
    for (const auto& cell : cells_) {
      states.push_back(!cell ? CellState::absent : isSqlNull(*cell) ? CellState::null : CellState::value);
    }
    return states;
  }
  // The present cells that `before` lacks or holds with another value: an update that
  // writes only what changed.
  ValueSet changedFrom(const ValueSet& before) const {
    ValueSet changed;
    for (std::size_t i = 0; i < columnCount; ++i) {
      if (cells_[i] && cells_[i] != before.cells_[i]) changed.cells_[i] = cells_[i];
    }
    return changed;
  }
  // The present values in column order, as the statement binds them.
  SqlParams presentValues() const {
    SqlParams values;
    for (const auto& cell : cells_) {
      if (cell) values.push_back(*cell);
    }
    return values;
  }

 private:
  template <class T>
  static std::size_t indexOf(T Row::*member) {
    std::size_t found = columnCount;
    drift_detail::forEachColumn<Row>([&](std::size_t i, const auto& column) {
      if constexpr (std::is_same_v<decltype(column.member), T Row::*>) {
        if (column.member == member) found = i;
      }
    });
    Q_ASSERT(found < columnCount);
    return found;
  }

  std::array<std::optional<SqlValue>, columnCount> cells_;
};

// ---- Table objects -------------------------------------------------------------------

// The operations on one typed table. `where` and `orderBy` are SQL written by the
// caller with `?` marks; their values always come in `params`, bound in order.
template <DriftRow Row>
class Table {
 public:
  explicit Table(DriftConnection& connection) : connection_(connection) {}

  const TableSchema& schema() const { return tableSchema<Row>(); }
  const std::string& name() const { return schema().name; }

  // Reads one result row by column name; `prefix` ("p.") serves joins whose columns are
  // selected under qualified names. A NULL in a NOT NULL column fails the read.
  static Row readRow(const SQLite::Statement& statement, const std::string& prefix = {}) {
    return readCells(
        [&](std::size_t, const char* sqlName) { return statement.getColumn((prefix + sqlName).c_str()); });
  }

  QList<Row> select(const std::string& where = {}, const SqlParams& params = {},
                    const std::string& orderBy = {}) const {
    QList<Row> rows;
    forEachRow(where, params, orderBy, [&](Row&& row) { rows.append(std::move(row)); });
    return rows;
  }
  // Hands each matching row to `onRow` as it is read, so a large table is never held
  // twice (as rows and as what the caller makes of them).
  template <class F>
  void forEachRow(const std::string& where, const SqlParams& params, const std::string& orderBy,
                  F&& onRow) const {
    connection_.query(tablesql::select(schema(), where, orderBy), params,
                      [&](const SQLite::Statement& statement) { onRow(readInOrder(statement)); });
  }
  // Exactly one row; anything else fails.
  Row selectSingle(const std::string& where, const SqlParams& params = {}) const {
    std::optional<Row> row = selectSingleOrNull(where, params);
    if (!row) throw std::runtime_error("No row in " + name() + " matches the filter");
    return *std::move(row);
  }
  // One row or none; more than one fails.
  std::optional<Row> selectSingleOrNull(const std::string& where, const SqlParams& params = {}) const {
    const QList<Row> rows = select(where, params);
    if (rows.size() > 1) throw std::runtime_error("More than one row in " + name() + " matches the filter");
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
  }

  // A plain insert: a row whose key exists fails.
  void insert(const ValueSet<Row>& values) const {
    checkWrite(schema(), values.cellStates(), WriteKind::insert);
    connection_.executeUpdate(tablesql::insert(schema(), values.presence()), values.presentValues());
  }
  // Inserts, or updates the row with the same key with every present value.
  void insertOrUpdate(const ValueSet<Row>& values) const {
    checkWrite(schema(), values.cellStates(), WriteKind::insert);
    connection_.executeUpdate(tablesql::insertOrUpdate(schema(), values.presence()), values.presentValues());
  }
  // Many plain inserts in one transaction: all of them or none.
  void insertAll(const QList<ValueSet<Row>>& rows) const {
    for (const auto& values : rows) checkWrite(schema(), values.cellStates(), WriteKind::insert);
    connection_.transaction([&] {
      for (const auto& values : rows) {
        connection_.executeUpdate(tablesql::insert(schema(), values.presence()), values.presentValues());
      }
    });
  }
  // Writes the present values into the matching rows; returns how many changed.
  int update(const ValueSet<Row>& values, const std::string& where = {}, const SqlParams& params = {}) const {
    checkWrite(schema(), values.cellStates(), WriteKind::update);
    if (values.isEmpty()) return 0;
    SqlParams bound = values.presentValues();
    bound.insert(bound.end(), params.begin(), params.end());
    return connection_.executeUpdate(tablesql::update(schema(), values.presence(), where), bound);
  }
  // Deletes the matching rows (every row without a filter); returns how many.
  int deleteWhere(const std::string& where = {}, const SqlParams& params = {}) const {
    return connection_.executeUpdate(tablesql::deleteRows(schema(), where), params);
  }

 private:
  // A row of this table's own SELECT, whose columns come in column order.
  static Row readInOrder(const SQLite::Statement& statement) {
    return readCells(
        [&](std::size_t index, const char*) { return statement.getColumn(static_cast<int>(index)); });
  }

  template <class CellAt>
  static Row readCells(CellAt&& cellAt) {
    Row row;
    drift_detail::forEachColumn<Row>([&](std::size_t index, const auto& column) {
      using T = std::decay_t<decltype(row.*(column.member))>;
      using Traits = FieldTraits<typename NullableField<T>::Base>;
      const SQLite::Column cell = cellAt(index, column.sqlName);
      if (cell.isNull()) {
        if constexpr (!NullableField<T>::value) {
          throw InvalidRowError("NULL in the NOT NULL column " + tableSchema<Row>().name + "." +
                                column.sqlName);
        }
        return;
      }
      row.*(column.member) = Traits::fromSql(cell);
    });
    return row;
  }

  DriftConnection& connection_;
};
