/*
 * Converts between SqlValue and SQLite: the held alternative picks the bind call, the column's
 * storage class the alternative read back.
 */
#include "core/offline/drift/sql_value.h"

#include <sqlite3.h>

void bindSqlValue(SQLite::Statement& statement, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          statement.bind(index);
        } else if constexpr (std::is_same_v<T, qint64>) {
          // Without the cast the call is ambiguous where int64_t is long, since qint64 is long
          // long.
          statement.bind(index, static_cast<int64_t>(held));
        } else if constexpr (std::is_same_v<T, double>) {
          statement.bind(index, held);
        } else {
          // SQLite copies the text during this call, so the temporary string may die right after
          // it.
          statement.bind(index, held.toStdString());
        }
      },
      value);
}

void bindSqlParams(SQLite::Statement& statement, const SqlParams& params) {
  for (std::size_t i = 0; i < params.size(); ++i) bindSqlValue(statement, static_cast<int>(i) + 1, params[i]);
}

QString readSqlText(const SQLite::Column& column) {
  // The text is fetched first because that may convert the value; the byte count then matches it
  // and keeps embedded zeros.
  const char* text = column.getText();
  return QString::fromUtf8(text, column.getBytes());
}

SqlValue readSqlValue(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<qint64>(column.getInt64());
    case SQLITE_FLOAT: return column.getDouble();
    default: return readSqlText(column);
  }
}
