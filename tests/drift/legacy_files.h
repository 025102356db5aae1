#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>

#include <string>

// Database files as older releases of the program left them, written with their own
// DDL text (not the current code's), so the upgrade is tested against real old files.
namespace legacy_files {

// Creates `path` at schema `version` (1..5) with the tables that version had, no
// indexes, and one row in every table.
void write(const QString& path, int version);

// Rows written by write(): the number each table holds.
int expectedRows(const std::string& table, int version);

int userVersion(SQLite::Database& database);
int count(SQLite::Database& database, const std::string& sql);

}  // namespace legacy_files
