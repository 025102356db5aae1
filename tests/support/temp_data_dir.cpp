/*
 * Points STORVELLA_POS_DATA_DIR at the test's directory, restores the earlier value on
 * destruction, and reads golden files.
 */
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

TempDataDir::TempDataDir() : TempDataDir(QString()) {}

TempDataDir::TempDataDir(const QString& existing) : existing_(existing) {
  // Kept apart from the value because qgetenv returns an empty array both for an unset variable
  // and for an empty one.
  hadPrevious_ = qEnvironmentVariableIsSet("STORVELLA_POS_DATA_DIR");
  previous_ = qgetenv("STORVELLA_POS_DATA_DIR");
  qputenv("STORVELLA_POS_DATA_DIR", path().toUtf8());
}

QString TempDataDir::filePath(const QString& name) const { return QDir(path()).filePath(name); }

TempDataDir::~TempDataDir() {
  if (hadPrevious_) {
    qputenv("STORVELLA_POS_DATA_DIR", previous_);
  } else {
    qunsetenv("STORVELLA_POS_DATA_DIR");
  }
}

QByteArray readTestData(const QString& relativePath) {
  QFile file(QDir(QStringLiteral(STORVELLA_TEST_DATA_DIR)).filePath(relativePath));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}
