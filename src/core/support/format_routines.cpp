#include "core/support/format_routines.h"

#include <QStringList>

#include <array>
#include <cmath>

#include "core/support/app_config.h"

QString quantityText(double value) {
  if (std::isfinite(value) && value == std::floor(value))
    return QString::number(value == 0 ? 0.0 : value, 'f', 0);
  return QString::number(value, 'f', 2);
}

QString money(double amount) {
  const QString rupee = QStringLiteral("₹");
  if (std::isnan(amount)) return rupee + QStringLiteral("NaN");
  if (std::isinf(amount))
    return rupee + (amount < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity"));
  // std::round takes halves away from zero. The sign comes from the amount itself, so
  // -0.4 shows as "-0" while a zero that merely carries a sign bit (-0.0) shows as "0".
  const QString digits = QString::number(std::fabs(std::round(amount)), 'f', 0);
  return rupee + (amount < 0 ? QStringLiteral("-") + digits : digits);
}

std::optional<QString> formatDate(const std::optional<DateTime>& value) {
  if (!value) return std::nullopt;
  static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return QStringLiteral("%1 %2 %3")
      .arg(value->day())
      .arg(QLatin1StringView(months[value->month() - 1]))
      .arg(value->year());
}

namespace {

// The first character of a word, a whole code point, so a letter outside the basic
// plane is not cut in half.
QString firstCharacter(QStringView word) {
  const qsizetype length =
      word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate() ? 2 : 1;
  return word.first(length).toString();
}

}  // namespace

QString initials(const QString& name) {
  QString result;
  qsizetype index = 0;
  int taken = 0;
  while (taken < 2 && index < name.size()) {
    while (index < name.size() && name.at(index).isSpace()) ++index;
    const qsizetype start = index;
    while (index < name.size() && !name.at(index).isSpace()) ++index;
    if (index == start) break;
    result += firstCharacter(QStringView(name).sliced(start, index - start)).toUpper();
    ++taken;
  }
  return result.isEmpty() ? QStringLiteral("SV") : result;
}

QString cloudBaseUrl(const std::optional<LocalCloudSession>& session) {
  QString address = session ? session->baseUrl.trimmed() : QString();
  if (address.isEmpty()) return AppConfig::defaultCloudBaseUrl();
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  // An address of slashes alone names no cloud; the default does.
  return address.isEmpty() ? AppConfig::defaultCloudBaseUrl() : address;
}
