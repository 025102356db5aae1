#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh data directory for one test, set as STORVELLA_POS_DATA_DIR while it lives.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

// The text of a golden file under tests/data.
QByteArray readTestData(const QString& relativePath);
