#pragma once

#include <QString>
#include <QtGlobal>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <variant>
#include <vector>

// One value on its way into or out of SQL: NULL, an integer, a real or a text.
// Every value reaches a statement as a bound parameter, never inside SQL text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;
using SqlParams = std::vector<SqlValue>;

inline bool isSqlNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

// Binds `value` to the 1-based parameter `index`.
void bindSqlValue(SQLite::Statement& statement, int index, const SqlValue& value);
// Binds `params` to the parameters 1..n in order.
void bindSqlParams(SQLite::Statement& statement, const SqlParams& params);

// The value of a result column as SQLite holds it (NULL, INTEGER, REAL or TEXT; a BLOB as text).
SqlValue readSqlValue(const SQLite::Column& column);
QString readSqlText(const SQLite::Column& column);
