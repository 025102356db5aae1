#pragma once

#include <QList>

#include "core/values/enum_names.h"
#include "core/values/json.h"

// How a sale, payment or expense is paid. The order is that of payment choices.
enum class LocalPaymentMethod { cash, upi, card, credit };

// On business records and queue rows: pending = not yet accepted by the cloud,
// synced = accepted by (or received from) the cloud, failed = refused last time.
// On print jobs the same names hold the print state (synced = printed).
enum class LocalSyncStatus { pending, synced, failed };

template <>
struct EnumNames<LocalPaymentMethod> {
  static constexpr const char* typeName = "LocalPaymentMethod";
  static constexpr std::array<const char*, 4> names{"cash", "upi", "card", "credit"};
};

template <>
struct EnumNames<LocalSyncStatus> {
  static constexpr const char* typeName = "LocalSyncStatus";
  static constexpr std::array<const char*, 3> names{"pending", "synced", "failed"};
};

// All four payment methods in their order.
QList<LocalPaymentMethod> allPaymentMethods();

namespace json {

// The member whose name equals the text exactly; anything else gives cash.
LocalPaymentMethod readPaymentMethod(const Json& value);
// Each element through readPaymentMethod, duplicates dropped (first stays); a
// non-array or an array that yields nothing gives all four.
QList<LocalPaymentMethod> readPaymentMethods(const Json& value);
// The member whose name equals the text exactly; anything else gives pending.
LocalSyncStatus readSyncStatus(const Json& value);

}  // namespace json
