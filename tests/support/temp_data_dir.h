#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh data directory for one test, set as STORVELLA_POS_DATA_DIR while it lives.
class TempDataDir {
 public:
  TempDataDir();
  // The data directory an earlier run left (a program started again on its files), set
  // the same way; it stays when this object goes.
  explicit TempDataDir(const QString& existing);
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  QString path() const { return existing_.isEmpty() ? dir_.path() : existing_; }
  QString filePath(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QString existing_;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

// The text of a golden file under tests/data.
QByteArray readTestData(const QString& relativePath);
