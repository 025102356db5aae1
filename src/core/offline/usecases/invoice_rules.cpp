/*
 * Checks a sale and works out the records it leaves behind. validateInvoiceInput comes first, as
 * the later steps count on its finite amounts and on one line per product; calculateInvoiceTotals
 * then gives the one set of totals that the invoice, the payment or credit entry and the sync
 * payload share. The mutation functions work on copies of the lists and throw on a broken rule, so
 * a refused sale leaves the given state as it was. The sync item must get the products as they
 * were before the stock mutation.
 */
#include "core/offline/usecases/invoice_rules.h"

#include <QSet>

#include <cmath>
#include <numeric>

#include "core/offline/offline_helpers.h"
#include "core/values/shop_limits.h"
#include "core/values/state_error.h"

namespace {

bool isPositive(double value) { return isShopValue(value) && value > 0; }

// The offset in microseconds keeps rows made at the same now apart: items 0, 1 and 2 get three
// ids. Records that occur once per sale pass 0 and differ by their prefix.
QString numberedId(const char* prefix, const DateTime& now, qint64 offset) {
  return offlineId(QString::fromLatin1(prefix), now.addMicroseconds(offset));
}

std::optional<QString> trimmedNotes(const std::optional<QString>& notes) {
  if (!notes) return std::nullopt;
  const QString trimmed = notes->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

bool isCredit(const CreateLocalInvoiceInput& input) {
  return input.paymentMethod == LocalPaymentMethod::credit;
}

QString paymentStatusOf(const CreateLocalInvoiceInput& input) {
  return isCredit(input) ? QStringLiteral("pending") : QStringLiteral("paid");
}

double lineAmount(const CreateLocalInvoiceLine& line) { return line.quantity * line.unitPrice; }
// calculateInvoiceTotals and linePayload repeat this formula with factors swapped, which gives the
// same double. Regrouping it, say as rate * amount / 100, could change the last digit, so the
// copies must change together. 2 units at 50 with 18 percent give an amount of 100 and a GST of
// 18.
double lineGst(const CreateLocalInvoiceLine& line) { return (line.gstRate / 100) * lineAmount(line); }

bool hasService(const OfflineDatabaseState& state, const QString& localId) {
  return std::any_of(state.services.cbegin(), state.services.cend(),
                     [&](const LocalServiceItem& service) { return service.localId == localId; });
}

// product is null when the line's id is not among the products, as with a service; unit, category
// and opening stock then take fallbacks.
Json linePayload(const CreateLocalInvoiceLine& line, const LocalProduct* product) {
  Json object = Json::object();
  object["itemType"] = json::fromText(enumName(line.itemType));
  object["itemLocalId"] = json::fromText(line.itemLocalId);
  object["itemName"] = json::fromText(line.itemName);
  object["hsnCode"] = json::fromOptionalText(line.hsnCode);
  object["quantity"] = line.quantity;
  object["unitPrice"] = line.unitPrice;
  object["gstRate"] = line.gstRate;
  const double gst = (line.gstRate / 100) * (line.unitPrice * line.quantity);
  object["gstAmount"] = gst;
  object["totalPrice"] = line.unitPrice * line.quantity + gst;
  object["unit"] = json::fromText(product ? product->unit : QStringLiteral("piece"));
  object["category"] = product ? json::fromText(product->category) : Json(nullptr);
  // With 10 in stock and 3 sold this sends 10, since the product comes from before the sale. A
  // line without a product sends its own quantity.
  object["openingStock"] = product ? product->currentStock : line.quantity;
  return object;
}

}  // namespace

// Stops at the first broken rule, so the order of the checks decides which message is thrown. An
// empty list of lines is not refused here, and the customer is left to findInvoiceCustomer.
void validateInvoiceInput(const CreateLocalInvoiceInput& input, const OfflineDatabaseState& state) {
  QSet<QString> products;
  for (const CreateLocalInvoiceLine& line : input.lines) {
    if (!isPositive(line.quantity))
      throw StateError(QStringLiteral("Item quantity must be greater than zero."));
    if (!isPositive(line.unitPrice))
      throw StateError(QStringLiteral("Item price must be greater than zero."));
    // The finite test is needed because not a number never compares as below 0. A rate of 0 is
    // allowed.
    if (!std::isfinite(line.gstRate) || line.gstRate < 0) {
      throw StateError(QStringLiteral("GST rate cannot be negative."));
    }
    if (line.itemName.trimmed().isEmpty() || line.itemLocalId.trimmed().isEmpty()) {
      throw StateError(QStringLiteral("Invoice item is invalid."));
    }
    if (line.itemType == BillingItemType::service && !hasService(state, line.itemLocalId)) {
      throw StateError(QStringLiteral("Service not found: ") + line.itemName);
    }
    // One product is one line: its stock moves once per sale.
    if (line.itemType == BillingItemType::product) {
      if (products.contains(line.itemLocalId)) {
        throw StateError(line.itemName.trimmed() + invoice_messages::repeatedProductSuffix);
      }
      products.insert(line.itemLocalId);
    }
  }
  // Not a number would pass the clamp untouched and reach the invoice as its total.
  if (!isShopValue(input.discount)) throw StateError(invoice_messages::invalidDiscount);
  // Finite lines can still add up past the largest double; an infinite total would be
  // stored, paid and sent as it is.
  const InvoiceTotals totals = calculateInvoiceTotals(input);
  // The sum before the discount is tested, because the discount is clamped to that sum and could
  // not bring an infinite one back into range.
  if (!isShopValue(totals.subtotal + totals.gstAmount)) throw StateError(invoice_messages::totalTooLarge);
}

LocalCustomer findInvoiceCustomer(const OfflineDatabaseState& state, const QString& customerLocalId) {
  for (const LocalCustomer& customer : state.customers) {
    if (customer.localId == customerLocalId) return customer;
  }
  throw StateError(QStringLiteral("Select a valid customer before billing."));
}

InvoiceTotals calculateInvoiceTotals(const CreateLocalInvoiceInput& input) {
  InvoiceTotals totals;
  for (const CreateLocalInvoiceLine& line : input.lines) {
    totals.subtotal += lineAmount(line);
    totals.gstAmount += lineAmount(line) * (line.gstRate / 100);
  }
  const double ceiling = totals.subtotal + totals.gstAmount;
  // A negative discount counts as 0 and one above the full amount is cut to it, so the total
  // cannot go below 0: with 100 plus 18 GST, a discount of 150 becomes 118 and the total 0.
  totals.discountAmount = input.discount < 0 ? 0 : input.discount > ceiling ? ceiling : input.discount;
  totals.totalAmount = totals.subtotal + totals.gstAmount - totals.discountAmount;
  return totals;
}

LocalInvoice buildLocalInvoice(const QString& customerLocalId, const CreateLocalInvoiceInput& input,
                               const QString& invoiceLocalId, const QString& invoiceNumber,
                               const DateTime& now, const InvoiceTotals& totals) {
  // The values fill the record by position. The four amounts are all doubles, so a swapped pair
  // would still compile.
  return {invoiceLocalId,
          invoiceNumber,
          customerLocalId,
          totals.subtotal,
          totals.gstAmount,
          totals.discountAmount,
          totals.totalAmount,
          input.paymentMethod,
          paymentStatusOf(input),
          isCredit(input) ? input.dueDate : std::nullopt,
          trimmedNotes(input.notes),
          LocalSyncStatus::pending,
          now};
}

QList<LocalInvoiceItem> buildLocalInvoiceItems(const CreateLocalInvoiceInput& input,
                                               const QString& invoiceLocalId, const DateTime& now) {
  QList<LocalInvoiceItem> items;
  items.reserve(input.lines.size());
  for (qsizetype i = 0; i < input.lines.size(); ++i) {
    const CreateLocalInvoiceLine& line = input.lines[i];
    // Item totals leave out the invoice discount: lines of 118 and 50 with a discount of 10 still
    // store 118 and 50, while the invoice total is 158.
    const double gst = lineGst(line);
    items.append({numberedId("item", now, i), invoiceLocalId, line.itemLocalId, line.itemName, line.hsnCode,
                  line.quantity, line.unitPrice, line.gstRate, gst, 0, lineAmount(line) + gst});
  }
  return items;
}

InvoiceStockMutation applyInvoiceStockMutation(const QList<CreateLocalInvoiceLine>& lines,
                                               const DateTime& now, const OfflineDatabaseState& state) {
  // Round brackets make a list of that many elements; iota then numbers them 0, 1, 2 and so on, so
  // each product's position is its index.
  QList<qsizetype> positions(state.products.size());
  std::iota(positions.begin(), positions.end(), qsizetype{0});
  return applyInvoiceStockMutation(lines, now, state.products, positions, state.stockLedger);
}

InvoiceStockMutation applyInvoiceStockMutation(const QList<CreateLocalInvoiceLine>& lines,
                                               const DateTime& now, const QList<LocalProduct>& products,
                                               const QList<qsizetype>& positions,
                                               const QList<LocalStockLedgerEntry>& stockLedger) {
  InvoiceStockMutation result{products, stockLedger};
  for (const CreateLocalInvoiceLine& line : lines) {
    if (line.itemType != BillingItemType::product) continue;
    const auto found = std::find_if(result.products.cbegin(), result.products.cend(),
                                    [&](const LocalProduct& p) { return p.localId == line.itemLocalId; });
    if (found == result.products.cend())
      throw StateError(QStringLiteral("Product not found: ") + line.itemName);
    const qsizetype index = found - result.products.cbegin();
    const LocalProduct& product = *found;
    // Written as a negation so that a stock that is not a number is refused too. Selling the last
    // 3 of 3 is allowed.
    if (!(product.currentStock >= line.quantity)) {
      throw StateError(QStringLiteral("Low stock for ") + product.name + QLatin1Char('.'));
    }
    // The change is made on a separate record because writing to result.products may detach the
    // shared list, after which found and product no longer point into it; the index stays valid.
    LocalProduct sold = product;
    sold.currentStock = product.currentStock - line.quantity;
    sold.syncStatus = LocalSyncStatus::pending;
    sold.updatedAt = now;
    result.products[index] = std::move(sold);
    // The quantity is stored negative, so 3 sold is -3. The id uses the position in the whole
    // catalogue, not the line number, so working on part of the products gives the same id as
    // working on all of them.
    result.stockLedger.append({numberedId("stock", now, positions[index]), line.itemLocalId,
                               QStringLiteral("sale"), -line.quantity, LocalSyncStatus::pending, now});
  }
  return result;
}

InvoicePaymentMutation applyInvoicePaymentMutation(const CreateLocalInvoiceInput& input,
                                                   const QString& invoiceLocalId, const DateTime& now,
                                                   const LocalCustomer& customer,
                                                   const OfflineDatabaseState& state,
                                                   const InvoiceTotals& totals) {
  InvoicePaymentMutation result{state.customers, state.payments, state.creditLedger};
  const double total = totals.totalAmount;
  if (!(total > 0)) return result;
  if (!isCredit(input)) {
    result.payments.append({numberedId("pay", now, 0), invoiceLocalId, total, input.paymentMethod,
                            LocalSyncStatus::pending, now});
    return result;
  }
  // The customer's id picks the entry to raise, and the old balance is read from that entry, not
  // from customer: 500 outstanding plus a total of 118 becomes 618.
  for (LocalCustomer& entry : result.customers) {
    if (entry.localId == customer.localId) {
      const double balance = entry.outstandingBalance + total;
      if (!isShopValue(balance)) throw StateError(invoice_messages::balanceTooLarge);
      entry = entry.copyWith(balance);
      break;
    }
  }
  result.creditLedger.append({numberedId("credit", now, 0), customer.localId, QStringLiteral("invoice"),
                              total, std::nullopt, std::nullopt, LocalSyncStatus::pending, now});
  return result;
}

QHash<QString, LocalProduct> productsByLocalId(const QList<LocalProduct>& products) {
  QHash<QString, LocalProduct> byId;
  byId.reserve(products.size());
  for (const LocalProduct& product : products) byId.insert(product.localId, product);
  return byId;
}

LocalSyncQueueItem buildInvoiceSyncQueueItem(const CreateLocalInvoiceInput& input,
                                             const QString& invoiceLocalId, const QString& invoiceNumber,
                                             const DateTime& now,
                                             const QHash<QString, LocalProduct>& productsById,
                                             const LocalCustomer& customer, const OfflineDatabaseState& state,
                                             const InvoiceTotals& totals) {
  const QString& deviceId = state.deviceProfile.deviceId;
  Json payload = Json::object();
  payload["invoiceLocalId"] = json::fromText(invoiceLocalId);
  payload["invoiceNumber"] = json::fromText(invoiceNumber);
  payload["customerLocalId"] = json::fromText(customer.localId);
  payload["customerName"] = json::fromText(customer.name);
  payload["customerPhone"] = json::fromText(customer.phone);
  payload["deviceId"] = json::fromText(deviceId);
  // The amounts are taken from totals and not worked out again, so the payload agrees with an
  // invoice built from the same totals.
  payload["totalAmount"] = totals.totalAmount;
  payload["subtotal"] = totals.subtotal;
  payload["gstAmount"] = totals.gstAmount;
  payload["paymentMethod"] = json::fromText(enumName(input.paymentMethod));
  payload["paymentStatus"] = json::fromText(paymentStatusOf(input));
  payload["discountAmount"] = totals.discountAmount;
  // A due date given with another payment method is left out, as in buildLocalInvoice.
  payload["dueDate"] = isCredit(input) ? json::fromOptionalDate(input.dueDate) : Json(nullptr);
  payload["notes"] = json::fromOptionalText(trimmedNotes(input.notes));
  payload["lineCount"] = static_cast<qint64>(input.lines.size());
  Json lines = Json::array();
  for (const CreateLocalInvoiceLine& line : input.lines) {
    const auto product = productsById.constFind(line.itemLocalId);
    lines.push_back(linePayload(line, product == productsById.cend() ? nullptr : &*product));
  }
  payload["lines"] = std::move(lines);
  // The id follows the time, while the key depends on device and invoice alone, so building the
  // row again later for the same invoice gives the same key.
  return {numberedId("sync", now, 0),
          QStringLiteral("create_invoice"),
          deviceId + QLatin1Char('-') + invoiceLocalId,
          std::move(payload),
          LocalSyncStatus::pending,
          now,
          std::nullopt};
}
