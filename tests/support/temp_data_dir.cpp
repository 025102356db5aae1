#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

TempDataDir::TempDataDir() {
  hadPrevious_ = qEnvironmentVariableIsSet("STORVELLA_POS_DATA_DIR");
  previous_ = qgetenv("STORVELLA_POS_DATA_DIR");
  qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
}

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
