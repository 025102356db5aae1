/*
 * Runs a billing counter without widgets: it keeps the catalogue and customer lists, the cart and
 * the checkout choices, and reads and writes them through one repository. Scanned items end in
 * addItem, and totals are worked out from cart_ and discountText whenever they are asked for.
 * saveInvoice checks the input, writes the invoice, clears the cart and reloads, and only then
 * prints and confirms. Its repository writes of customers and invoices raise writing_, so change
 * signals that arrive meanwhile do not queue a reload. The screen learns of new state through
 * changed(), emitted after the members are set.
 */
#include "features/billing/billing_workspace_state.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

#include "core/diagnostics/crash_log_service.h"
#include "core/offline/data_changes.h"
#include "core/offline/offline_repository.h"
#include "core/support/user_message.h"
#include "core/values/state_error.h"
#include "features/billing/billing_beep.h"

namespace {

const QString kLowStockPrefix = QStringLiteral("Low stock for ");

// Marks a write of the screen's own while it lives, whether the write returns or throws.
class OwnWrite {
 public:
  // The destructor lowers the flag instead of restoring its old value, so two guards on one flag
  // must not nest: the inner one would lower it while the outer write still runs.
  explicit OwnWrite(bool& flag) : flag_(flag) { flag_ = true; }
  ~OwnWrite() { flag_ = false; }
  OwnWrite(const OwnWrite&) = delete;
  OwnWrite& operator=(const OwnWrite&) = delete;

 private:
  // Held by reference and written in the destructor, so the flag must outlive the guard.
  bool& flag_;
};

// NaN already fails the comparison; the finite test is there to turn away infinity.
bool isPositiveNumber(double value) { return std::isfinite(value) && value > 0; }

// The discount field admits digits and points only; anything that is not one number
// (empty, a lone point, two points) counts as no discount.
double readDecimal(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

}  // namespace

// The item type is part of the key because addItem tells lines apart by type and id together; an
// equal id under another type is another line.
QString catalogSelectionKey(const BillingCatalogItem& item) {
  return enumName(item.itemType) + QLatin1Char(':') + item.id;
}

QList<LocalPaymentMethod> normalizedPaymentMethods(const std::optional<QList<LocalPaymentMethod>>& methods) {
  QList<LocalPaymentMethod> kept;
  if (methods) {
    // Walking the full list and not the input gives the fixed order and drops repeats without a
    // sort.
    for (const LocalPaymentMethod method : allPaymentMethods()) {
      if (methods->contains(method)) kept.append(method);
    }
  }
  return kept.isEmpty() ? allPaymentMethods() : kept;
}

LocalPaymentMethod defaultPaymentMethod(const QList<LocalPaymentMethod>& methods,
                                        std::optional<LocalPaymentMethod> preferred) {
  // The preferred method counts only while it is enabled. The empty test below matters because
  // first() must not be called on an empty list.
  if (preferred && methods.contains(*preferred)) return *preferred;
  return methods.isEmpty() ? LocalPaymentMethod::cash : methods.first();
}

std::optional<DateTime> readDueDate(const QString& text) {
  return DateTime::parseIso8601(text.trimmed(), DateOverflow::rollOver);
}

QString billingFailureText(const std::exception_ptr& error, const CrashLogService* crashLog,
                           const QString& change) {
  try {
    // Rethrowing is the way to sort a stored exception by type, and the pointer must not be null.
    // A StateError returns its own text and does not touch the crash log.
    std::rethrow_exception(error);
  } catch (const StateError& refused) {
    return refused.toString();
  } catch (...) {
    if (crashLog != nullptr)
      return userMessageOf(error, *crashLog, QStringLiteral("BillingWorkspace"), change);
    return userMessageOf(error, change);
  }
}

QString billingCatalogSummary(const BillingCatalogItem& item) {
  struct Piece {
    const char* key;
    const char* prefix;
    const char* suffix;
  };
  // The order of the rows is the order of the pieces in the summary.
  static constexpr Piece pieces[] = {{"size", "", ""},
                                     {"color", "", ""},
                                     {"brand", "", ""},
                                     {"batchNumber", "Batch ", ""},
                                     {"expiryDate", "Exp ", ""},
                                     {"mrp", "MRP ", ""},
                                     {"model", "", ""},
                                     {"serialNumber", "", ""},
                                     {"warrantyMonths", "", "m warranty"},
                                     {"cartonQuantity", "", " per carton"},
                                     {"packSize", "", ""}};
  QStringList kept;
  for (const Piece& piece : pieces) {
    const QString key = QString::fromLatin1(piece.key);
    // Presence decides here, not content, and the blank test comes after prefix and suffix are
    // added. Size "M", an empty batchNumber and warrantyMonths "12" give "M / Batch / 12m
    // warranty", while an empty size would vanish.
    if (!item.templateFields.contains(key)) continue;
    const QString text = (QString::fromLatin1(piece.prefix) + item.templateFields.value(key) +
                          QString::fromLatin1(piece.suffix))
                             .trimmed();
    if (!text.isEmpty()) kept << text;
  }
  return kept.join(QStringLiteral(" / "));
}

QString catalogStockText(const BillingCatalogItem& item) {
  if (!item.stock) return item.unit;
  return QStringLiteral("Stock ") + quantityText(*item.stock) + QLatin1Char(' ') + item.unit;
}

QString rateFieldText(double price) {
  // A NaN or infinite price would otherwise appear as a word in a number field.
  if (!std::isfinite(price)) return QStringLiteral("0");
  // Shortest text that reads back as the same number: 12.5 stays 12.5, 55 stays 55.
  return QString::number(price, 'g', 15);
}

QString customerChipText(const LocalCustomer& customer) {
  if (customer.outstandingBalance > 0)
    return customer.name + QStringLiteral(" - ") + money(customer.outstandingBalance) +
           QStringLiteral(" due");
  return customer.name;
}

QString cartCountText(const QList<BillingCartLine>& cart) {
  double items = 0;
  // Quantities are summed, not rows: two lines of 0.5 each read as 2 lines but one item, in the
  // singular.
  for (const BillingCartLine& line : cart) items += line.quantity;
  const qsizetype lines = cart.size();
  return QString::number(lines) + QStringLiteral(" line") + (lines == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" • ") + quantityText(items) + QStringLiteral(" item") +
         (items == 1 ? QString() : QStringLiteral("s"));
}

// Nothing is loaded here: loading_ starts true and the lists stay empty until loadBillingData is
// called. The profile is kept as a copy, so isService() and partyLabel() follow the profile as it
// was at construction.
BillingWorkspaceState::BillingWorkspaceState(const OnboardingProfile& profile, Services services,
                                             QObject* parent)
    : QObject(parent), profile_(profile), services_(std::move(services)) {
  // Automatic sync may bring products and customers while the counter is open.
  DataChanges& changes = services_.repository.changes();
  // All three signals share one slot, which folds a burst of them into a single reload.
  connect(&changes, &DataChanges::stockChanged, this, &BillingWorkspaceState::scheduleReload);
  connect(&changes, &DataChanges::customersChanged, this, &BillingWorkspaceState::scheduleReload);
  connect(&changes, &DataChanges::pullMerged, this, &BillingWorkspaceState::scheduleReload);
}

void BillingWorkspaceState::scheduleReload() {
  // The writing_ test relies on direct delivery, where the slot runs inside the repository call
  // while OwnWrite still lives. A queued delivery would arrive after the flag is lowered and cause
  // a reload.
  if (writing_ || reloadQueued_) return;
  reloadQueued_ = true;
  // A zero timer fires once control is back in the event loop, so a merge that emits all three
  // signals still costs one reload. With this as context, the call is dropped if the object is
  // destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Lowered before the reload, so a change signalled while it runs can queue another one.
    reloadQueued_ = false;
    reloadLists();
  });
}

void BillingWorkspaceState::reloadLists() {
  try {
    // Both queries finish before either member is assigned, so a failure in the second cannot
    // leave a new catalogue beside old customers.
    QList<BillingCatalogItem> items = services_.repository.searchCatalogItems(catalogSearchText);
    QList<LocalCustomer> found = services_.repository.searchCustomers(customerSearchText);
    catalogItems_ = std::move(items);
    customers_ = std::move(found);
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  if (!selectedCustomerId_ && !customers_.isEmpty()) selectedCustomerId_ = customers_.first().localId;
  emit changed();
}

// Hides QObject::tr within this class: texts go through the service callback and not through Qt's
// own translators.
QString BillingWorkspaceState::tr(const QString& text) const {
  return services_.translate ? services_.translate(text) : text;
}

bool BillingWorkspaceState::isService() const {
  return profile_.businessTemplate == BusinessTemplate::service;
}

QString BillingWorkspaceState::partyLabel() const {
  return isService() ? QStringLiteral("Client") : QStringLiteral("Customer");
}

// Emits changed() even when the error is being cleared, so the cart and selection methods can end
// with it as their one notification.
void BillingWorkspaceState::setError(std::optional<QString> text) {
  errorText_ = std::move(text);
  emit changed();
}

void BillingWorkspaceState::fail(const std::exception_ptr& error, const QString& change) {
  setError(billingFailureText(error, services_.crashLog, change));
}

// ---- Loading ---------------------------------------------------------------------

void BillingWorkspaceState::loadBillingData() {
  loading_ = true;
  errorText_.reset();
  emit changed();
  try {
    QList<BillingCatalogItem> items = services_.repository.searchCatalogItems(catalogSearchText);
    QList<LocalCustomer> found = services_.repository.searchCustomers(customerSearchText);
    // The profile rows only; the whole state is never read for a screen.
    const std::optional<ShellSnapshot> snapshot = services_.repository.loadShellSnapshot();
    // Without a snapshot both arguments are empty, so all methods are enabled and the first of
    // them becomes the fallback.
    const QList<LocalPaymentMethod> methods = normalizedPaymentMethods(
        snapshot ? std::optional(snapshot->businessProfile.enabledPaymentMethods) : std::nullopt);
    const LocalPaymentMethod fallback = defaultPaymentMethod(
        methods, snapshot ? std::optional(snapshot->businessProfile.defaultPaymentMethod) : std::nullopt);

    catalogItems_ = std::move(items);
    customers_ = std::move(found);
    enabledMethods_ = methods;
    // A method already chosen survives the reload that follows each sale; the fallback steps in
    // only when there is none or it has been disabled.
    if (!selectedMethod_ || !enabledMethods_.contains(*selectedMethod_)) selectedMethod_ = fallback;
    if (!selectedCustomerId_ && !customers_.isEmpty()) selectedCustomerId_ = customers_.first().localId;
    loading_ = false;
    emit changed();
  } catch (...) {
    // Lowered before fail() emits changed(), so the screen does not redraw with the error while
    // still in its loading state.
    loading_ = false;
    fail(std::current_exception());
  }
}

void BillingWorkspaceState::searchCatalog(const QString& query) {
  // Stored before the query runs, so a later reload repeats this search even if the query fails
  // now.
  catalogSearchText = query;
  try {
    catalogItems_ = services_.repository.searchCatalogItems(query);
    emit changed();
  } catch (...) {
    fail(std::current_exception());
  }
}

void BillingWorkspaceState::searchCustomers(const QString& query) {
  customerSearchText = query;
  try {
    customers_ = services_.repository.searchCustomers(query);
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  // The selection must be visible in the search result, unlike in reloadLists, which keeps it
  // regardless. With A selected, a search that lists B and C moves the selection to B; one with no
  // hits clears it, and checkedInvoiceInput then refuses the sale.
  if (selectedCustomerId_) {
    const bool listed = std::any_of(customers_.cbegin(), customers_.cend(), [&](const LocalCustomer& c) {
      return c.localId == *selectedCustomerId_;
    });
    if (!listed) {
      selectedCustomerId_ =
          customers_.isEmpty() ? std::nullopt : std::optional<QString>(customers_.first().localId);
    }
  }
  emit changed();
}

void BillingWorkspaceState::selectCustomer(const QString& customerId) {
  selectedCustomerId_ = customerId;
  setError(std::nullopt);
}

void BillingWorkspaceState::selectPaymentMethod(LocalPaymentMethod method) {
  // Taken as given; whether the method is enabled is tested in checkedInvoiceInput.
  selectedMethod_ = method;
  setError(std::nullopt);
}

std::optional<QString> BillingWorkspaceState::createCustomer(const CreateCustomerInput& input) {
  try {
    // The lambda limits the guard to the write itself: writing_ is down again before the list is
    // read and the shell's callback runs.
    const CreateCustomerResult result = [&] {
      const OwnWrite own(writing_);
      return services_.repository.createCustomer(input);
    }();
    // Searches with an empty text because the old filter might hide the new customer; the search
    // field is cleared to match the list.
    customers_ = services_.repository.searchCustomers(QString());
    // Selected even when the new customer is not among the first listed.
    selectedCustomerId_ = result.customerLocalId;
    customerSearchText.clear();
    errorText_.reset();
    emit changed();
    if (services_.dataChanged) services_.dataChanged();
    return tr(partyLabel() + QStringLiteral(" saved offline. Pending sync: ") +
              QString::number(result.pendingSyncCount));
  } catch (...) {
    fail(std::current_exception());
    return std::nullopt;
  }
}

// ---- Cart ------------------------------------------------------------------------

std::optional<QString> BillingWorkspaceState::lowStockRefusal(const BillingCatalogItem& item,
                                                              double quantity) const {
  // Reaching the stock exactly is allowed: with a stock of 5, a quantity of 5 passes and 5.5 is
  // refused. An item without a stock value has no limit.
  if (item.stock && quantity > *item.stock) return kLowStockPrefix + item.name + QLatin1Char('.');
  return std::nullopt;
}

bool BillingWorkspaceState::addItem(const BillingCatalogItem& item) {
  const auto found = std::find_if(cart_.cbegin(), cart_.cend(), [&](const BillingCartLine& line) {
    return line.item.id == item.id && line.item.itemType == item.itemType;
  });
  // This is the line's whole quantity after the add. It is checked against the stock of the item
  // passed in, not of the copy held in the line.
  const double newQuantity = found != cart_.cend() ? found->quantity + 1 : 1;
  if (const std::optional<QString> refusal = lowStockRefusal(item, newQuantity)) {
    setError(refusal);
    return false;
  }
  // Changes are made on a copy and moved in at the end, so cart_ stays whole if something throws.
  // It also keeps found valid, since that iterator points into cart_, which is untouched until the
  // move.
  QList<BillingCartLine> next = cart_;
  if (found == cart_.cend()) {
    next.append({item, 1, item.price});
  } else {
    const qsizetype index = found - cart_.cbegin();
    // Only the quantity changes, so a price edited by the cashier stays: 2 at 90 becomes 3 at 90
    // even when the item's price is 100.
    next[index] = next[index].copyWith(newQuantity);
  }
  cart_ = std::move(next);
  errorText_.reset();
  emit changed();
  showItemAddedFeedback(item, newQuantity);
  return true;
}

void BillingWorkspaceState::incrementLine(int index) {
  if (!lineExists(index)) return;
  // A reference into cart_, so it must not be used once cart_ is replaced below.
  const BillingCartLine& line = cart_.at(index);
  const double newQuantity = line.quantity + 1;
  if (const std::optional<QString> refusal = lowStockRefusal(line.item, newQuantity)) {
    setError(refusal);
    return;
  }
  QList<BillingCartLine> next = cart_;
  next[index] = line.copyWith(newQuantity);
  cart_ = std::move(next);
  setError(std::nullopt);
}

void BillingWorkspaceState::decrementLine(int index) {
  if (!lineExists(index)) return;
  // A line is never left at zero or below: 1.5 goes to 0.5, and the next step removes it.
  if (cart_.at(index).quantity <= 1) {
    removeLine(index);
    return;
  }
  QList<BillingCartLine> next = cart_;
  next[index] = next[index].copyWith(next[index].quantity - 1);
  cart_ = std::move(next);
  emit changed();
}

void BillingWorkspaceState::removeLine(int index) {
  if (!lineExists(index)) return;
  QList<BillingCartLine> next = cart_;
  next.removeAt(index);
  cart_ = std::move(next);
  emit changed();
}

void BillingWorkspaceState::updateLineQuantity(int index, double quantity) {
  if (!lineExists(index)) return;
  // Must come before the stock check: NaN compares false with everything, so lowStockRefusal would
  // let it through.
  if (!isPositiveNumber(quantity)) {
    setError(QStringLiteral("Quantity must be greater than zero."));
    return;
  }
  if (const std::optional<QString> refusal = lowStockRefusal(cart_.at(index).item, quantity)) {
    setError(refusal);
    return;
  }
  QList<BillingCartLine> next = cart_;
  next[index] = next[index].copyWith(quantity);
  cart_ = std::move(next);
  setError(std::nullopt);
}

void BillingWorkspaceState::updateLinePrice(int index, double price) {
  if (!lineExists(index)) return;
  if (!isPositiveNumber(price)) {
    setError(QStringLiteral("Price must be greater than zero."));
    return;
  }
  QList<BillingCartLine> next = cart_;
  // The empty first argument keeps the quantity. Only the line's unitPrice changes; the item's own
  // price is left alone.
  next[index] = next[index].copyWith(std::nullopt, price);
  cart_ = std::move(next);
  setError(std::nullopt);
}

QMap<QString, double> BillingWorkspaceState::selectedCatalogQuantities() const {
  QMap<QString, double> quantities;
  // A key not yet in the map starts at 0, so the sum needs no special case for the first line.
  for (const BillingCartLine& line : cart_) quantities[catalogSelectionKey(line.item)] += line.quantity;
  return quantities;
}

// ---- Totals ----------------------------------------------------------------------

double BillingWorkspaceState::subtotal() const {
  double sum = 0;
  for (const BillingCartLine& line : cart_) sum += line.taxable();
  return sum;
}

double BillingWorkspaceState::gstAmount() const {
  double sum = 0;
  // Tax is worked out before any discount: 2 at 50 with a rate of 18 gives 18, whatever the
  // discount text says.
  for (const BillingCartLine& line : cart_) sum += line.gstAmount();
  return sum;
}

double BillingWorkspaceState::discount() const {
  // The discount is limited to what is owed, tax included: with 100 plus 18 GST, "150" becomes 118
  // and the total is 0. std::clamp needs its upper bound to be no less than the lower, so the sum
  // must not be negative.
  return std::clamp(readDecimal(discountText), 0.0, subtotal() + gstAmount());
}

double BillingWorkspaceState::total() const { return subtotal() + gstAmount() - discount(); }

QList<GstBreakdownEntry> BillingWorkspaceState::gstBreakdown() const {
  QList<GstBreakdownEntry> entries;
  for (const BillingCartLine& line : cart_) {
    const double rate = line.item.gstRate;
    const double tax = (rate / 100) * line.taxable();
    // Written as negated comparisons so that NaN is skipped along with zero and negative values.
    if (!(rate > 0) || !(tax > 0)) continue;
    // Rates are matched by exact equality. Lines of 100 at 18, 50 at 5 and 200 at 18 give two
    // entries: 18 with 300 taxable and 54 tax, then 5 with 50 and 2.5.
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [rate](const GstBreakdownEntry& e) { return e.rate == rate; });
    if (entry == entries.end()) {
      entries.append({rate, line.taxable(), tax});
    } else {
      entry->taxable += line.taxable();
      entry->tax += tax;
    }
  }
  return entries;
}

// ---- Scanning --------------------------------------------------------------------

bool BillingWorkspaceState::scanAndAdd(const QString& code) {
  // Trimming serves only this test and the message below; the lookup gets the code as it was
  // scanned.
  if (code.trimmed().isEmpty() || scanning_) return false;
  scanning_ = true;
  std::optional<BillingCatalogItem> item;
  try {
    item = services_.repository.findCatalogItemByScan(code);
  } catch (...) {
    // A failed lookup must not leave the flag set: every later scan would be dropped.
    scanning_ = false;
    const QString message = billingFailureText(std::current_exception(), services_.crashLog);
    // Assigned directly and not through setError, because showScanFeedback emits changed() right
    // after.
    errorText_ = message;
    showScanFeedback(message);
    return false;
  }
  // Lowered before any signal goes out, so a slot that answers with another scan is not turned
  // away.
  scanning_ = false;
  if (!item) {
    const QString message = QStringLiteral("No item found for scan: ") + code.trimmed();
    errorText_ = message;
    showScanFeedback(message);
    return false;
  }
  if (addItem(*item)) {
    scanStatusText_ = QStringLiteral("Scanned: ") + item->name + QStringLiteral(" added to cart.");
    scanStatusIsSuccess_ = true;
    emit changed();
    return true;
  }
  // addItem has put its refusal in errorText_; the same text is repeated as the scan status and in
  // scanFailed.
  if (errorText_) showScanFeedback(*errorText_);
  return false;
}

void BillingWorkspaceState::showScanFeedback(const QString& message) {
  // Both status members are set before the signals, so slots that read them see the new values.
  scanStatusText_ = message;
  scanStatusIsSuccess_ = false;
  emit changed();
  emit scanFailed(message);
}

void BillingWorkspaceState::showItemAddedFeedback(const BillingCatalogItem& item, double quantity) {
  // Not awaited: the cart does not wait for the speaker.
  if (services_.beep != nullptr) services_.beep->play();
  // The quantity is the line's new total and not the amount added: a second add of the same item
  // sends 2.
  emit itemAdded(item, quantity);
}

// ---- Checkout --------------------------------------------------------------------

std::optional<CreateLocalInvoiceInput> BillingWorkspaceState::checkedInvoiceInput() {
  // Shows the reason and returns an empty result in one step. The checks run in order and stop at
  // the first failure, so one message is shown at a time.
  const auto refuse = [this](const char* text) {
    setError(QString::fromLatin1(text));
    return std::nullopt;
  };
  if (!selectedCustomerId_) return refuse("Select a customer before billing.");
  if (cart_.isEmpty()) return refuse("Add at least one item before billing.");
  if (!selectedMethod_) return refuse("Select a payment method.");
  if (!enabledMethods_.contains(*selectedMethod_)) return refuse("Selected payment method is disabled.");
  const bool credit = *selectedMethod_ == LocalPaymentMethod::credit;
  std::optional<DateTime> dueDate;
  // Due date text left over from another choice is ignored unless the sale is on credit. On credit
  // a blank field is allowed and leaves the invoice without a due date.
  if (credit && !dueDateText.trimmed().isEmpty()) {
    dueDate = readDueDate(dueDateText);
    if (!dueDate) return refuse("Enter due date as YYYY-MM-DD.");
  }

  CreateLocalInvoiceInput input;
  input.customerLocalId = *selectedCustomerId_;
  input.paymentMethod = *selectedMethod_;
  for (const BillingCartLine& line : cart_) {
    // The price comes from the line, where the cashier may have edited it, while name, code and
    // tax rate come from the item copy in the cart.
    input.lines.append({line.item.itemType, line.item.id, line.item.name, line.item.hsnCode, line.quantity,
                        line.unitPrice, line.item.gstRate});
  }
  // The limited value, not the typed text, so the invoice carries the same discount as the total
  // on screen.
  input.discount = discount();
  if (credit) input.dueDate = dueDate;
  const QString notes = notesText.trimmed();
  if (!notes.isEmpty()) input.notes = notes;
  return input;
}

QCoro::Task<void> BillingWorkspaceState::saveInvoice() {
  if (saving_) co_return;
  const std::optional<CreateLocalInvoiceInput> input = checkedInvoiceInput();
  if (!input) co_return;
  saving_ = true;
  errorText_.reset();
  emit changed();

  // Becomes null when the object is destroyed, which can happen in the shell's callback or while
  // printing is awaited. It must be tested before members are touched after either.
  const QPointer<BillingWorkspaceState> alive(this);
  CreateLocalInvoiceResult saved;
  try {
    // Scoped to the try block, so the flag is down again before the reload. Signals ignored during
    // the write lose nothing, since loadBillingData reads both lists afresh.
    const OwnWrite own(writing_);
    saved = services_.repository.createLocalInvoice(*input);
  } catch (...) {
    saving_ = false;
    fail(std::current_exception(), QStringLiteral("The sale"));
    co_return;
  }

  // Reached only once the invoice is stored; a failed save leaves the cart and the typed texts in
  // place for another try.
  cart_.clear();
  discountText.clear();
  dueDateText.clear();
  notesText.clear();
  saving_ = false;
  emit changed();
  // Catches its own failures, so a list that cannot be read shows an error but does not stop the
  // confirmation.
  loadBillingData();
  if (services_.dataChanged) services_.dataChanged();
  if (!alive) co_return;

  // The sale is saved and the cart is empty: a print failure must not read as a failed
  // sale, or the cashier bills it again. It follows the confirmation instead.
  std::optional<QString> printMessage;
  try {
    // The coroutine may suspend here with saving_ already lowered, so another sale can start while
    // this one prints. What is needed afterwards is in the local saved, not in members.
    printMessage = co_await autoPrintIfEnabled(saved.invoiceLocalId);
  } catch (...) {
    if (!alive) co_return;
    printMessage = QStringLiteral("Printing failed: ") +
                   billingFailureText(std::current_exception(), services_.crashLog);
  }
  if (!alive) co_return;

  // Only the fixed words are translated; the invoice number and the count are joined around them.
  QString snack = saved.invoiceNumber + QLatin1Char(' ') + tr(QStringLiteral("saved offline. Pending sync")) +
                  QStringLiteral(": ") + QString::number(saved.pendingSyncCount);
  if (printMessage) snack += QStringLiteral(". ") + *printMessage;
  emit snackRequested(snack);
  emit previewRequested(saved.invoiceLocalId);
}

// The id is taken by value because a coroutine can outlive the caller's string across a
// suspension.
QCoro::Task<std::optional<QString>> BillingWorkspaceState::autoPrintIfEnabled(QString invoiceLocalId) {
  const HardwareSummary summary = services_.repository.loadHardwareSummary();
  // No message at all when automatic printing is off, so the confirmation stays unchanged.
  if (!summary.profile.autoPrintAfterInvoice) co_return std::nullopt;
  // Queued before the dispatch, so this invoice is among the pending jobs when it starts. An
  // exception from either call reaches saveInvoice, which turns it into the printing message.
  services_.repository.queuePrintJob(invoiceLocalId);
  const PrintDispatchResult dispatched = co_await services_.repository.dispatchPendingPrintJobs();
  co_return dispatched.message;
}
