#pragma once

#include <QString>

#include <optional>

#include "core/offline/local_profiles.h"
#include "core/values/date_time.h"

// The one way every screen writes money and dates, the initials fallback and the cloud
// base address. The short date DD-MM-YYYY is dateLabel in text_routines.h.

// "₹" and the amount rounded to a whole number, halves away from zero, with no digit
// grouping: 2.5 gives "₹3", -2.5 "₹-3", 1234567 "₹1234567". A negative amount keeps
// its sign also when it rounds to zero ("₹-0"), so a small refund is not shown as nil.
QString money(double amount);

// A quantity as counters show it: a whole number without decimals ("3", never "-0"),
// anything else with two ("2.50").
QString quantityText(double value);

// "5 Mar 2024": the day unpadded, the English month abbreviation (never translated)
// and the year, from the date's own fields. No date, no text.
std::optional<QString> formatDate(const std::optional<DateTime>& value);

// The upper-cased first letters of the first two words of a name ("green tea shop"
// gives "GT"); "SV" for a blank name.
QString initials(const QString& name);

// The session's cloud base address, trimmed and without trailing "/"; the configured
// default (AppConfig::defaultCloudBaseUrl) when there is no session or it is blank.
QString cloudBaseUrl(const std::optional<LocalCloudSession>& session);
