/*
 * Builds a customer from typed input and gives a new state with everything that follows from it.
 * The input is first trimmed into a clean copy, and both the checks and the record use only that
 * copy, so what was checked is what is stored. The state is copied after the checks have passed,
 * then the customer, a possible opening credit entry and the queue row are appended. The
 * customer's local id ties the three together.
 */
#include "core/offline/usecases/create_customer_use_case.h"

#include <QRegularExpression>

#include <cmath>

#include "core/offline/offline_helpers.h"
#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

// ASCII digits only: a phone or pincode typed with other scripts' digits is refused.
bool matches(const QString& text, const char* pattern) {
  // Anchoring makes the pattern cover the whole text. Without it an eleven-digit number would pass
  // the phone check, because ten of its digits match.
  const QRegularExpression expression(QRegularExpression::anchoredPattern(QLatin1StringView(pattern)));
  return expression.match(text).hasMatch();
}

// Testing for empty is enough because the texts come from clean(), where blanks have already been
// trimmed away.
std::optional<QString> present(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

struct CleanInput {
  QString name, phone, email, address, city, pincode, gstNumber;
  double openingBalance = 0;
};

// The values are matched to the fields by position, so their order must follow the struct. The GST
// number is put in capitals here because the check accepts only capitals: " 27abcde1234f1z5 "
// becomes "27ABCDE1234F1Z5" and passes.
CleanInput clean(const CreateCustomerInput& input) {
  return {input.name.trimmed(),
          input.phone.trimmed(),
          input.email.trimmed(),
          input.address.trimmed(),
          input.city.trimmed(),
          input.pincode.trimmed(),
          input.gstNumber.trimmed().toUpper(),
          input.openingBalance};
}

void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }

// The checks run in order and the first failure throws. Email, pincode and GST number may be empty
// and are checked only when given.
void check(const CleanInput& in, const QList<LocalCustomer>& customers) {
  // Only the ends were trimmed, so "9876543210" passes while "98765 43210" and "+919876543210" are
  // refused.
  if (in.name.size() < 2 || !matches(in.phone, "[6-9][0-9]{9}")) fail("Enter valid customer name and phone.");
  if (!in.email.isEmpty() && !in.email.contains(QLatin1Char('@'))) fail("Enter a valid email address.");
  if (!in.pincode.isEmpty() && !matches(in.pincode, "[0-9]{6}")) fail("Enter a valid 6 digit pincode.");
  if (!in.gstNumber.isEmpty() && !matches(in.gstNumber, "[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]")) {
    fail("Enter a valid 15 character GST number.");
  }
  // Not a number or infinite would be stored as the balance and spoil every total after it.
  if (!isShopValue(in.openingBalance)) fail("Enter a valid opening balance.");
  if (in.openingBalance < 0) fail("Opening balance cannot be negative.");
  // Stored phones are trimmed for the comparison too, so a record kept with outer spaces still
  // counts as a duplicate.
  for (const LocalCustomer& customer : customers) {
    if (customer.phone.trimmed() == in.phone) fail("A customer with this phone already exists.");
  }
}

Json payloadOf(const LocalCustomer& customer, double openingBalance) {
  Json payload = Json::object();
  payload["customerLocalId"] = json::fromText(customer.localId);
  payload["name"] = json::fromText(customer.name);
  payload["phone"] = json::fromText(customer.phone);
  payload["email"] = json::fromOptionalText(customer.email);
  payload["address"] = json::fromOptionalText(customer.address);
  payload["city"] = json::fromOptionalText(customer.city);
  payload["pincode"] = json::fromOptionalText(customer.pincode);
  payload["gstNumber"] = json::fromOptionalText(customer.gstNumber);
  payload["openingBalance"] = openingBalance;
  return payload;
}

}  // namespace

CreateCustomerMutation CreateCustomerUseCase::execute(const DateTime& now, const CreateCustomerInput& input,
                                                      const OfflineDatabaseState& state) const {
  const CleanInput in = clean(input);
  check(in, state.customers);

  const LocalCustomer customer{offlineId(QStringLiteral("cust"), now),
                               in.name,
                               in.phone,
                               present(in.email),
                               present(in.address),
                               present(in.city),
                               present(in.pincode),
                               present(in.gstNumber),
                               in.openingBalance,
                               0,
                               LocalSyncStatus::pending};
  OfflineDatabaseState next = state;
  next.customers.append(customer);
  // A zero balance owes nothing and gets no entry, while 250 gives one "opening" entry of 250.
  // Negative amounts were refused earlier.
  if (in.openingBalance > 0) {
    next.creditLedger.append({offlineId(QStringLiteral("credit"), now), customer.localId,
                              QStringLiteral("opening"), in.openingBalance, std::nullopt, std::nullopt,
                              LocalSyncStatus::pending, now});
  }
  next.syncQueue.append(syncQueueItem(next.deviceProfile, customer.localId, now,
                                      QStringLiteral("create_customer"),
                                      payloadOf(customer, in.openingBalance)));
  // The count must be taken before the state is moved into the result. Braced values are evaluated
  // left to right, so counting inside the braces would read a queue already moved from.
  const qint64 pending = pendingSyncCount(next.syncQueue);
  return {std::move(next), {customer.localId, pending}};
}
