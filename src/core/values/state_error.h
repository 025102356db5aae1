#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A rule or cloud step refused: the message is the English text shown to the user.
// Its text form, like the one screens show, is "Bad state: " followed by the message.
class StateError : public std::exception {
 public:
  explicit StateError(QString message) : message_(std::move(message)), what_(toString().toUtf8()) {}

  const QString& message() const { return message_; }
  QString toString() const { return QStringLiteral("Bad state: ") + message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};
