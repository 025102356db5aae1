/*
 * Turns JSON text into payment methods and sync states, putting a usable value in place of an
 * error.
 */
#include "core/offline/local_enums.h"

QList<LocalPaymentMethod> allPaymentMethods() {
  return {LocalPaymentMethod::cash, LocalPaymentMethod::upi, LocalPaymentMethod::card,
          LocalPaymentMethod::credit};
}

namespace json {

LocalPaymentMethod readPaymentMethod(const Json& value) {
  return enumFromName(readText(value), LocalPaymentMethod::cash);
}

QList<LocalPaymentMethod> readPaymentMethods(const Json& value) {
  QList<LocalPaymentMethod> methods;
  if (value.is_array()) {
    for (const Json& element : value) {
      const LocalPaymentMethod method = readPaymentMethod(element);
      // An unknown name has already become cash here, so ["upi", "cheque"] gives upi and cash.
      if (!methods.contains(method)) methods.append(method);
    }
  }
  return methods.isEmpty() ? allPaymentMethods() : methods;
}

LocalSyncStatus readSyncStatus(const Json& value) {
  return enumFromName(readText(value), LocalSyncStatus::pending);
}

}  // namespace json
