#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string_view>

// Decodes UTF-8 texts that repeat across many rows (categories, units, template keys and
// values) once each: every repeat shares the first one's text instead of a conversion
// and an allocation of its own.
class SharedTexts {
 public:
  QString operator()(std::string_view bytes) {
    const QByteArray key = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto found = texts_.constFind(key);
    if (found != texts_.constEnd()) return *found;
    QString text = QString::fromUtf8(key);
    texts_.insert(QByteArray(key.constData(), key.size()), text);
    return text;
  }

 private:
  QHash<QByteArray, QString> texts_;
};
