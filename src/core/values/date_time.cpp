/*
 * Converts DateTime's microsecond count to and from calendar fields and ISO-8601 text. Calendar
 * work goes through QDateTime, which keeps milliseconds, so the finer digits are set aside and
 * added back around it. Parsing splits the text into fields, optionally carries those out of
 * range, and hands them to local() or utc(); writing takes the same path backwards.
 */
#include "core/values/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 kMicrosPerMilli = 1000;
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Rounds down where C++ division rounds towards zero: -1 / 1000 gives -1, not 0. Times before 1970
// and a month 0 depend on this.
qint64 floorDivide(qint64 value, qint64 divisor) {
  const qint64 quotient = value / divisor;
  return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

// Never negative for a positive divisor: -1 modulo 1000 is 999, which pairs with the quotient -1
// above.
qint64 floorModulo(qint64 value, qint64 divisor) { return value - floorDivide(value, divisor) * divisor; }

QDateTime fromFields(int year, int month, int day, int hour, int minute, int second, int millis, bool utc) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millis),
                   utc ? Qt::UTC : Qt::LocalTime);
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Years outside four digits get a sign and six digits, so 12345 becomes "+012345".
QString yearText(int year) {
  if (year >= 0 && year <= 9999) return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
  const QString digits = QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
  return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

}  // namespace

// The microseconds are added to the finished count because QTime cannot hold them; a value of a
// million or more simply carries into the seconds.
DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int microsecond) {
  const QDateTime value = fromFields(year, month, day, hour, minute, second, 0, false);
  return DateTime(value.toMSecsSinceEpoch() * kMicrosPerMilli + microsecond, false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int microsecond) {
  const QDateTime value = fromFields(year, month, day, hour, minute, second, 0, true);
  return DateTime(value.toMSecsSinceEpoch() * kMicrosPerMilli + microsecond, true);
}

// The instant is kept, but a value in a fixed offset or a named zone becomes a local one, as there
// is a flag for UTC alone.
DateTime DateTime::fromQDateTime(const QDateTime& value) {
  return DateTime(value.toMSecsSinceEpoch() * kMicrosPerMilli, value.timeSpec() == Qt::UTC);
}

QDateTime DateTime::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), isUtc() ? Qt::UTC : Qt::LocalTime);
}

// The digits below a millisecond would be lost in QDateTime, so they are kept aside: of 123456
// microseconds, 456 is added back.
DateTime DateTime::addDays(int days) const {
  const qint64 subMilli = floorModulo(microsecondsSinceEpoch(), kMicrosPerMilli);
  return DateTime(toQDateTime().addDays(days).toMSecsSinceEpoch() * kMicrosPerMilli + subMilli, isUtc());
}

// Where a clock change skips midnight, Qt gives the first moment that exists on that day.
DateTime DateTime::startOfDay() const {
  return DateTime(toQDateTime().date().startOfDay(isUtc() ? Qt::UTC : Qt::LocalTime).toMSecsSinceEpoch() *
                      kMicrosPerMilli,
                  isUtc());
}

int DateTime::year() const { return toQDateTime().date().year(); }
int DateTime::month() const { return toQDateTime().date().month(); }
int DateTime::day() const { return toQDateTime().date().day(); }
int DateTime::hour() const { return toQDateTime().time().hour(); }
int DateTime::minute() const { return toQDateTime().time().minute(); }
int DateTime::second() const { return toQDateTime().time().second(); }
int DateTime::microsecond() const { return static_cast<int>(floorModulo(microsecondsSinceEpoch(), 1000000)); }

QString DateTime::toIso8601() const {
  const QDateTime value = toQDateTime();
  const QDate date = value.date();
  const QTime time = value.time();
  const int micros = microsecond();
  QString text = yearText(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
                 twoDigits(date.day()) + QLatin1Char('T') + twoDigits(time.hour()) + QLatin1Char(':') +
                 twoDigits(time.minute()) + QLatin1Char(':') + twoDigits(time.second()) + QLatin1Char('.') +
                 QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
  // Padded to three digits, so 120005 microseconds reads ".120005" and 120000 stays ".120".
  if (micros % 1000 != 0) text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
  if (isUtc()) text += QLatin1Char('Z');
  return text;
}

std::optional<DateTime> DateTime::parseIso8601(QStringView text, DateOverflow overflow) {
  // ASCII digits only: \d would also take other scripts' digits, which read as 0.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2}))"                             // date
                     R"((?:[Tt ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)"  // time
                     R"(\s?([zZ]|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$)"));                           // zone
  const QRegularExpressionMatch match = pattern.match(text.toString());
  if (!match.hasMatch()) return std::nullopt;

  // Years outside these would overflow the microsecond count far out, and no record of
  // this system is dated there.
  int year = match.capturedView(1).toInt();
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  // Undashed "20240501" still splits into 2024, 05 and 01: a longer year would leave too few
  // digits for month and day, so the pattern backs off.
  int month = match.capturedView(2).toInt();
  int day = match.capturedView(3).toInt();
  int hour = match.capturedView(4).isEmpty() ? 0 : match.capturedView(4).toInt();
  int minute = match.capturedView(5).isEmpty() ? 0 : match.capturedView(5).toInt();
  int second = match.capturedView(6).isEmpty() ? 0 : match.capturedView(6).toInt();
  // Fraction digits beyond microseconds are dropped.
  QString fraction = match.captured(7).left(6);
  while (fraction.size() < 6) fraction += QLatin1Char('0');
  // Padding on the right makes ".5" 500000 microseconds rather than 5.
  const int micros = fraction.toInt();
  const QStringView zone = match.capturedView(8);

  if (overflow == DateOverflow::rollOver) {
    // Months carry into years, then days and seconds into the calendar.
    year += static_cast<int>(floorDivide(month - 1, 12));
    // Counted from zero for the division: month 13 of 2023 becomes January 2024, and month 0 the
    // December before.
    month = static_cast<int>(floorModulo(month - 1, 12)) + 1;
    const qint64 seconds = hour * 3600LL + minute * 60LL + second;
    // Starts from the 1st because the written day may not exist: 30 February 2023 is 1 February
    // plus 29 days, 2 March. Hour 24 is 86400 seconds, one more day.
    const QDate date = QDate(year, month, 1).addDays(day - 1 + floorDivide(seconds, 86400));
    const qint64 secondOfDay = floorModulo(seconds, 86400);
    // Carrying can leave the accepted years, as month 13 of 9999 does.
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) return std::nullopt;
    year = date.year();
    month = date.month();
    day = date.day();
    hour = static_cast<int>(secondOfDay / 3600);
    minute = static_cast<int>(secondOfDay / 60 % 60);
    second = static_cast<int>(secondOfDay % 60);
  }
  // Rolled-over fields already pass this; in refuse mode it rejects hour 24 and second 60.
  if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  if (zone.isEmpty()) return DateTime::local(year, month, day, hour, minute, second, micros);

  qint64 offsetSeconds = 0;
  if (zone != u"z" && zone != u"Z") {
    const int sign = zone.front() == u'-' ? -1 : 1;
    const QString digits = zone.mid(1).toString().remove(QLatin1Char(':'));
    const int offsetHours = digits.left(2).toInt();
    const int offsetMinutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (offsetMinutes > 59) return std::nullopt;
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  }
  // The fields are local to the written offset, so it is subtracted: 10:00+02:00 becomes 08:00
  // UTC. Subtracting from the instant also crosses midnight correctly.
  return DateTime::utc(year, month, day, hour, minute, second, micros).addSeconds(-offsetSeconds);
}
