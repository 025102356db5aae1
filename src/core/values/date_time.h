#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

// What a date reader does with a field beyond its range (a 30th of February, an hour 24).
enum class DateOverflow {
  refuse,   // no value
  rollOver  // carried into the next unit: the 30th of February is the 2nd of March
};

// A point in time with microsecond precision: microseconds since the Unix epoch
// plus a flag that says whether the value is held in UTC or in local time. The
// flag changes how the value is written and broken into calendar fields, not the
// instant it names. QDateTime keeps only milliseconds, so it serves here only for
// calendar arithmetic and display.
//
// Both live in one 64-bit word (the flag in its lowest bit), so records that hold
// millions of times hold 8 bytes each, not 16. That leaves 63 bits for the count:
// about 146,000 years either side of 1970, far beyond the years 1 to 9999 that dates
// are read in.
class DateTime {
 public:
  // The largest count of microseconds a value holds (and its negative, the smallest).
  static constexpr qint64 maxMicroseconds = (qint64{1} << 62) - 1;

  // The Unix epoch, held as a local date-time.
  constexpr DateTime() = default;
  constexpr DateTime(qint64 microsecondsSinceEpoch, bool isUtc)
      : bits_(static_cast<qint64>(static_cast<quint64>(microsecondsSinceEpoch) << 1) | (isUtc ? 1 : 0)) {}

  static constexpr DateTime fromMicroseconds(qint64 micros, bool isUtc = false) {
    return DateTime(micros, isUtc);
  }
  static constexpr DateTime fromMilliseconds(qint64 millis, bool isUtc = false) {
    return DateTime(millis * 1000, isUtc);
  }
  static constexpr DateTime fromSeconds(qint64 seconds, bool isUtc = false) {
    return DateTime(seconds * 1000000, isUtc);
  }
  // The Unix epoch as a local date-time: what the lenient readers give for bad input.
  static constexpr DateTime epoch() { return DateTime(); }
  // A local date-time from calendar fields in the local time zone.
  static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int microsecond = 0);
  // A UTC date-time from calendar fields.
  static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int microsecond = 0);
  static DateTime fromQDateTime(const QDateTime& value);

  constexpr qint64 microsecondsSinceEpoch() const { return bits_ >> 1; }
  // Whole milliseconds and seconds, rounded towards the past.
  constexpr qint64 millisecondsSinceEpoch() const { return floorDiv(microsecondsSinceEpoch(), 1000); }
  constexpr qint64 secondsSinceEpoch() const { return floorDiv(microsecondsSinceEpoch(), 1000000); }
  constexpr bool isUtc() const { return (bits_ & 1) != 0; }

  constexpr DateTime toUtc() const { return DateTime(microsecondsSinceEpoch(), true); }
  constexpr DateTime toLocal() const { return DateTime(microsecondsSinceEpoch(), false); }
  constexpr DateTime addMicroseconds(qint64 micros) const {
    return DateTime(microsecondsSinceEpoch() + micros, isUtc());
  }
  constexpr DateTime addSeconds(qint64 seconds) const { return addMicroseconds(seconds * 1000000); }
  // Calendar days in the value's own zone (a local day across a clock change is not 24 hours).
  DateTime addDays(int days) const;
  // Midnight at the start of the value's calendar day, in its own zone.
  DateTime startOfDay() const;

  // Calendar fields in the value's own zone.
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int microsecond() const;  // 0..999999 within the second

  // The value in its own zone, truncated to milliseconds.
  QDateTime toQDateTime() const;

  // ISO-8601, extended form: 2024-05-01T10:20:30.123, with three more fraction digits
  // only when the microseconds part is not zero, and "Z" only for a UTC value.
  QString toIso8601() const;

  // Reads ISO-8601: a year of four to six digits (optionally signed), month and day, the
  // dashes optional; a date alone, or a date and a time joined by "T" or a blank, with
  // an optional fraction (after a point or a comma) and an optional "Z" or UTC offset.
  // A zone designator gives a UTC value, none a local one. Anything else gives no
  // value; so does a field beyond its range, unless `overflow` rolls it over.
  static std::optional<DateTime> parseIso8601(QStringView text, DateOverflow overflow = DateOverflow::refuse);

  // Same instant and same zone flag.
  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;
  // Ordered by instant.
  friend constexpr std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    return a.microsecondsSinceEpoch() <=> b.microsecondsSinceEpoch();
  }
  constexpr bool isAtSameMomentAs(const DateTime& other) const {
    return microsecondsSinceEpoch() == other.microsecondsSinceEpoch();
  }

 private:
  static constexpr qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
  }

  // The microseconds shifted left by one, the UTC flag in bit 0: equal words are equal
  // values, and the arithmetic shift back restores the count's sign.
  qint64 bits_ = 0;
};
