/*
 * Checks that a DateTime, an instant in microseconds since 1970 with a flag for UTC or local time,
 * survives being written as ISO 8601 text and read back. Tables of cases pass through toIso8601 or
 * parseIso8601 and are compared with values from the utc and local factories; the round-trip tests
 * chain both calls. Equality covers instant and flag, so the right moment in the wrong zone fails.
 * Some expected values rest on local time being UTC+05:30.
 */
#include <gtest/gtest.h>

#include "core/values/date_time.h"

namespace {

// The fraction has three digits when the microseconds are a whole number of milliseconds and six
// otherwise: 123000 gives .123, while 1 gives .000001 and must keep its leading zeros. UTC values
// end in Z and local ones carry no zone mark, which lets the reader tell them apart.
TEST(DateTimeIso, WritesThreeFractionDigitsUnlessMicrosecondsAreSet) {
  struct Case {
    DateTime value;
    const char* expected;
  };
  const Case cases[] = {
      {DateTime::utc(2024, 5, 1, 10, 20, 30, 123000), "2024-05-01T10:20:30.123Z"},
      {DateTime::utc(2024, 5, 1, 10, 20, 30, 123456), "2024-05-01T10:20:30.123456Z"},
      {DateTime::utc(2024, 5, 1, 10, 20, 30, 1), "2024-05-01T10:20:30.000001Z"},
      {DateTime::utc(2024, 5, 1), "2024-05-01T00:00:00.000Z"},
      {DateTime::local(2024, 5, 1, 10, 20, 30, 123000), "2024-05-01T10:20:30.123"},
      {DateTime::local(2025, 3, 5, 23, 59, 59, 999999), "2025-03-05T23:59:59.999999"},
      // The epoch held as local time is written in the shop's zone (UTC+05:30).
      {DateTime::epoch(), "1970-01-01T05:30:00.000"},
      {DateTime::fromMicroseconds(-1, true), "1969-12-31T23:59:59.999999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.toIso8601(), QString::fromLatin1(c.expected));
}

// Text without a zone gives a local value; Z or an offset gives a UTC one with the offset taken
// off, so 10:20:30+05:30 is 04:50:30 UTC. A fraction is read from the left: .5 is 500000
// microseconds, and the seventh digit of .1234567 is dropped, not rounded, leaving 123456.
TEST(DateTimeIso, ReadsTheFormsItAllows) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  const Case cases[] = {
      {"2024-05-01T10:20:30.123", DateTime::local(2024, 5, 1, 10, 20, 30, 123000)},
      {"2024-05-01T10:20:30.123456", DateTime::local(2024, 5, 1, 10, 20, 30, 123456)},
      {"2024-05-01 10:20:30", DateTime::local(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01", DateTime::local(2024, 5, 1)},
      {"2024-05-01T10:20", DateTime::local(2024, 5, 1, 10, 20)},
      {"2024-05-01T10:20:30Z", DateTime::utc(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T10:20:30.5z", DateTime::utc(2024, 5, 1, 10, 20, 30, 500000)},
      {"2024-05-01T10:20:30+05:30", DateTime::utc(2024, 5, 1, 4, 50, 30)},
      {"2024-05-01T10:20:30-0100", DateTime::utc(2024, 5, 1, 11, 20, 30)},
      {"2024-05-01T10:20:30.1234567", DateTime::local(2024, 5, 1, 10, 20, 30, 123456)},
      {"20240501T102030", DateTime::local(2024, 5, 1, 10, 20, 30)},
  };
  for (const Case& c : cases) {
    const auto parsed = DateTime::parseIso8601(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// The day is checked against its month, so 30 February is refused rather than rolled on into
// March. A bare run of digits is not taken for a count of seconds.
TEST(DateTimeIso, RejectsWhatIsNotADate) {
  for (const char* text : {"", "abc", "2024-13-01", "2024-02-30", "2024-05-01T25:00", "2024-05-01T10:20:30X",
                           "1714558830", "2024/05/01"}) {
    EXPECT_FALSE(DateTime::parseIso8601(QString::fromLatin1(text)).has_value()) << text;
  }
}

// The year must lie between 1 and 9999 as written, before the offset is applied, so an offset may
// still carry the instant beyond 9999. Offset hours need two digits and may reach 99, but minutes
// stop at 59.
TEST(DateTimeIso, HostileTextsGiveNoValueWithoutOverflow) {
  const QString manyDigits(100000, QLatin1Char('9'));
  const QString refused[] = {
      // Years far out of range overflow the microsecond count if they are let through.
      "+999999-12-31T23:59:59.999999Z",
      "-999999-01-01T00:00:00-99:59",
      "+292278-01-01",
      "-292278-12-31T23:59:59+99:59",
      "+010000-01-01",
      "+000000-01-01",
      "0000-01-01",
      "-000001-12-31",
      // Digit runs where a field allows a fixed number of digits.
      manyDigits + "-01-01",
      "2024-05-01T10:20:30+" + manyDigits,
      "2024-05-01T" + manyDigits,
      "2024-05-01T10:20:30+1:00",
      "2024-05-01T10:20:30+05:60",
      // Digits of other scripts read as 0, so they are not digits here.
      QString::fromUtf8("२०२४-०५-०१"),
      QString::fromUtf8("2024-05-01T10:20:30.١٢٣"),
  };
  for (const QString& text : refused) {
    EXPECT_FALSE(DateTime::parseIso8601(text).has_value()) << text.left(40).toStdString();
  }

  struct Accepted {
    QString text;
    DateTime expected;
  };
  // A negative offset is added to reach UTC: 99 * 3600 + 59 * 60 is 359940 seconds, so the first
  // case lands on 0001-01-05T03:59:00Z and the third goes past the end of 9999.
  const Accepted accepted[] = {
      {"0001-01-01T00:00:00-99:59", DateTime::utc(1, 1, 1).addSeconds(99 * 3600 + 59 * 60)},
      {"+009999-12-31T23:59:59.999999+00:00", DateTime::utc(9999, 12, 31, 23, 59, 59, 999999)},
      {"9999-12-31T23:59:59-99:59", DateTime::utc(9999, 12, 31, 23, 59, 59).addSeconds(99 * 3600 + 59 * 60)},
      // A long fraction is cut to microseconds, however long.
      {"2024-05-01T10:20:30." + manyDigits + "Z", DateTime::utc(2024, 5, 1, 10, 20, 30, 999999)},
  };
  for (const Accepted& a : accepted) {
    const auto parsed = DateTime::parseIso8601(a.text);
    ASSERT_TRUE(parsed.has_value()) << a.text.left(40).toStdString();
    EXPECT_EQ(*parsed, a.expected) << a.text.left(40).toStdString();
  }
}

TEST(DateTimeIso, RoundTripsEveryWrittenForm) {
  for (const DateTime value : {DateTime::local(2023, 12, 31, 23, 59, 59, 999999),
                               DateTime::utc(2024, 2, 29, 0, 0, 0, 1000), DateTime::epoch()}) {
    const auto parsed = DateTime::parseIso8601(value.toIso8601());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, value);
  }
}

// Plain integer division would turn -1 microsecond into second 0. Rounding down gives second -1
// with microsecond 999999, and -1 * 1000000 + 999999 is again -1.
TEST(DateTime, WholeSecondsRoundTowardsThePast) {
  EXPECT_EQ(DateTime::fromMicroseconds(1999999).secondsSinceEpoch(), 1);
  EXPECT_EQ(DateTime::fromMicroseconds(-1).secondsSinceEpoch(), -1);
  EXPECT_EQ(DateTime::fromMicroseconds(-1).millisecondsSinceEpoch(), -1);
  EXPECT_EQ(DateTime::fromMicroseconds(-1).microsecond(), 999999);
}

TEST(DateTime, CalendarFieldsFollowTheValuesZone) {
  const DateTime instant = DateTime::utc(2024, 5, 1, 20, 0);
  EXPECT_EQ(instant.day(), 1);
  EXPECT_EQ(instant.toLocal().day(), 2);  // 01:30 the next morning in India
  // The start of the day is taken in the value's own zone: local midnight on 2 May, which is 18:30
  // UTC on 1 May.
  EXPECT_EQ(instant.toLocal().startOfDay(), DateTime::local(2024, 5, 2));
  EXPECT_EQ(DateTime::local(2024, 2, 28, 9, 0, 0, 7).addDays(1), DateTime::local(2024, 2, 29, 9, 0, 0, 7));
  EXPECT_TRUE(instant.isAtSameMomentAs(instant.toLocal()));
  EXPECT_NE(instant, instant.toLocal());
}

// The instant and the zone flag are held together: every value keeps both exactly, in
// either zone, before 1970 and far ahead, and compares and orders by its instant alone.
TEST(DateTime, KeepsItsInstantAndZoneAcrossTheRange) {
  const qint64 farthest = DateTime::maxMicroseconds;
  const qint64 instants[] = {0,
                             1,
                             -1,
                             999999,
                             -1000001,
                             DateTime::utc(1969, 12, 31, 23, 59, 59, 999999).microsecondsSinceEpoch(),
                             DateTime::utc(1, 1, 1).microsecondsSinceEpoch(),
                             DateTime::utc(9999, 12, 31, 23, 59, 59, 999999).microsecondsSinceEpoch(),
                             farthest,
                             -farthest,
                             -farthest - 1};
  for (const qint64 micros : instants) {
    for (const bool utc : {false, true}) {
      const DateTime value(micros, utc);
      EXPECT_EQ(value.microsecondsSinceEpoch(), micros) << micros << utc;
      EXPECT_EQ(value.isUtc(), utc) << micros;
      EXPECT_EQ(value.toUtc().microsecondsSinceEpoch(), micros) << micros;
      EXPECT_TRUE(value.toUtc().isUtc());
      EXPECT_FALSE(value.toLocal().isUtc());
      EXPECT_TRUE(value.isAtSameMomentAs(value.toLocal()));
      // The order ignores the zone while == does not, so two values can be equal under <=> and
      // still differ under ==. A container sorted by this order would treat them as one key.
      EXPECT_EQ(value.toLocal() <=> value.toUtc(), std::strong_ordering::equal);
      EXPECT_EQ(value == DateTime(micros, !utc), false) << micros;
    }
  }
  // The two different remainders mix the zones over the pairs. With i and j both 2, a is UTC and b
  // is local at the same instant, so <=> gives equal and == gives false.
  for (std::size_t i = 0; i < std::size(instants); ++i) {
    for (std::size_t j = 0; j < std::size(instants); ++j) {
      const DateTime a(instants[i], i % 2 == 0);
      const DateTime b(instants[j], j % 3 == 0);
      EXPECT_EQ(a <=> b, instants[i] <=> instants[j]) << instants[i] << " " << instants[j];
      EXPECT_EQ(a == b, instants[i] == instants[j] && a.isUtc() == b.isUtc());
    }
  }
  EXPECT_EQ(DateTime(-1, true).addMicroseconds(1), DateTime(0, true));
  EXPECT_EQ(DateTime(0, false).addSeconds(-1), DateTime::fromSeconds(-1));
  EXPECT_EQ(DateTime().microsecondsSinceEpoch(), 0);
  EXPECT_FALSE(DateTime().isUtc());
}

// Dates written out and read back come back the same in both zones, before 1970 and far
// ahead, with and without microseconds.
TEST(DateTimeIso, RoundTripsAcrossZonesAndYears) {
  const DateTime values[] = {
      DateTime::utc(1969, 12, 31, 23, 59, 59, 999999),
      DateTime::local(1969, 12, 31, 23, 59, 59, 999999),
      DateTime::utc(1900, 3, 1, 12, 0, 0, 500),
      DateTime::local(1947, 8, 15, 0, 0, 0),
      DateTime::utc(1, 1, 1),
      DateTime::utc(9999, 12, 31, 23, 59, 59, 999999),
      DateTime::local(9999, 12, 31, 23, 59, 59, 1),
      DateTime::local(2038, 1, 19, 3, 14, 8, 123000),
      DateTime::fromSeconds(-86400 * 365, true),
      DateTime::fromMilliseconds(-1),
  };
  for (const DateTime& value : values) {
    const auto parsed = DateTime::parseIso8601(value.toIso8601());
    ASSERT_TRUE(parsed.has_value()) << value.toIso8601().toStdString();
    EXPECT_EQ(*parsed, value) << value.toIso8601().toStdString();
    EXPECT_EQ(parsed->isUtc(), value.isUtc());
    // The first 19 characters run up to the seconds. For the last microsecond of 1969 in UTC the
    // whole second is -1, which writes the same prefix; cutting towards zero would write
    // 1970-01-01T00:00:00.
    EXPECT_EQ(DateTime::fromSeconds(value.secondsSinceEpoch(), value.isUtc()).toIso8601().left(19),
              value.toIso8601().left(19));
  }
}

}  // namespace
