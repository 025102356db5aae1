/*
 * Builds one fixed grocery business on the real services and lends it to the screens. The
 * constructor points the data core at a temporary directory, creates the services, and then writes
 * sales, stock and customers in that order. storeSales dates its records itself, while the other
 * two steps move the shared clock before they write. Callers then all work on the same instance,
 * so a change such as signIn stays in place for the screens drawn afterwards.
 */
#include "app/screens/sample_shop.h"

#include <QCoreApplication>
#include <QUrl>

#include <QCoroTask>

#include "app/root/root_services.h"
#include "core/support/timer_scheduler.h"

namespace {

DateTime april(int day, int hour = 10, int minute = 0) { return DateTime::local(2025, 4, day, hour, minute); }

LocalInvoice invoiceOf(int number, const QString& customer, double total, LocalPaymentMethod method,
                       const DateTime& at) {
  LocalInvoice invoice;
  invoice.localId = QStringLiteral("inv-%1").arg(number);
  invoice.invoiceNumber = QStringLiteral("INV-25-A1-%1").arg(number, 6, 10, QLatin1Char('0'));
  invoice.customerLocalId = customer;
  invoice.subtotal = total;
  invoice.totalAmount = total;
  invoice.paymentMethod = method;
  // Credit is the one method left owing; sampleInvoice in the invoice screens looks for this
  // pending status.
  invoice.paymentStatus =
      method == LocalPaymentMethod::credit ? QStringLiteral("pending") : QStringLiteral("paid");
  invoice.createdAt = at;
  return invoice;
}

LocalExpense expenseOf(int number, const QString& category, double amount, std::optional<QString> vendor,
                       std::optional<QString> description, LocalPaymentMethod method, const DateTime& at) {
  return {QStringLiteral("exp-%1").arg(number),
          category,
          amount,
          std::move(vendor),
          std::move(description),
          method,
          LocalSyncStatus::pending,
          at};
}

// Pads to four digits, so 1 gives 89010001 and 57 gives 89010057. The two product loops take
// separate ranges, 1 to 5 and 6 to 57.
QString barcodeOf(int number) { return QStringLiteral("8901%1").arg(number, 4, 10, QLatin1Char('0')); }

SampleShop* shop = nullptr;

}  // namespace

// Creates the shop on the first call and hands out the same one afterwards. The null check takes
// no lock, so calls belong on one thread.
SampleShop& SampleShop::instance() {
  if (shop == nullptr) {
    shop = new SampleShop;
    // Gone with the application, before the objects its services rely on.
    qAddPostRoutine([] {
      delete shop;
      shop = nullptr;
    });
  }
  return *shop;
}

// The order of the steps matters. The environment variable is set before RootServices exists,
// because the data core reads it on first use. storeSales is the first writer since it hands over
// a whole state to replace the old one, and the other two add to it. The clock gets its final time
// only after addCustomers, which leaves it at 25 March.
SampleShop::SampleShop()
    : clock_(april(1, 9)),
      // Never online: the probe says no at once.
      network_(TimerScheduler::system(), QUrl(QStringLiteral("http://127.0.0.1:9/")),
               [](QUrl, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; }) {
  // The data core finds its directory through the environment on first use.
  qputenv("STORVELLA_POS_DATA_DIR", dir_.path().toUtf8());
  services_ = std::make_unique<RootServices>(RootServices::Options{
      .secureStorage = &secureStorage_,
      .clock = clock_,
      .network = &network_,
      .checkForUpdate = []() -> QCoro::Task<UpdateCheckResult> {
        co_return UpdateCheckResult::unavailable(QStringLiteral("No update check while drawing."));
      }});
  profile_.businessType = BusinessType::retail;
  profile_.businessName = QStringLiteral("Sharma Kirana");
  profile_.ownerName = QStringLiteral("Asha Sharma");
  profile_.categoryLabel = QStringLiteral("Kirana / Grocery");
  profile_.businessTemplate = BusinessTemplate::generalRetail;
  profile_.phone = QStringLiteral("9876543210");
  profile_.city = QStringLiteral("Pune");
  services_->onboardingStore.save(profile_);
  storeSales();
  addStock();
  addCustomers();
  clock_.set(april(16, 15, 30));
  // Builds the report figures now, so the screens show them at once.
  services_->repository.loadDashboardReport();
}

// Defined here, where RootServices is a complete type, as the unique_ptr needs. Members go in
// reverse order of declaration, so the services are destroyed before the network, secure storage,
// clock and data directory they were given.
SampleShop::~SampleShop() = default;

const CrashLogService& SampleShop::crashLog() const { return services_->crashLog; }

void SampleShop::at(int month, int day) { clock_.set(DateTime::local(2025, month, day, 11, 0, 0)); }

// Two weeks of sales over five products, written as the data core stores them.
void SampleShop::storeSales() {
  OfflineDatabaseState state;
  state.deviceProfile = {QStringLiteral("device-1"), QStringLiteral("A1"), april(1)};
  state.businessProfile.businessName = profile_.businessName;
  state.businessProfile.ownerName = profile_.ownerName;
  state.businessProfile.businessTemplate = profile_.businessTemplate;
  state.customers = {
      {.localId = "cust-1", .name = "Anil Traders", .phone = "9000000001", .outstandingBalance = 1850},
      {.localId = "cust-2", .name = "Bina Stores", .phone = "9000000002", .outstandingBalance = 420}};
  const struct {
    const char* id;
    const char* name;
    const char* category;
    double price;
    double gstRate;
    double stock;
    double minimum;
  } items[] = {{"prod-1", "Basmati Rice 5 kg", "Grocery", 640, 5, 3, 5},
               {"prod-2", "Sunflower Oil 1 L", "Grocery", 165, 5, 48, 10},
               {"prod-3", "Toor Dal 1 kg", "Grocery", 150, 5, 0, 4},
               {"prod-4", "Masala Tea 250 g", "Food & Beverage", 120, 12, 30, 6},
               {"prod-5", "Detergent Powder 1 kg", "Other", 110, 18, 22, 5}};
  // Counts up with the array, so prod-1 gets 89010001 and prod-5 gets 89010005, the two codes the
  // billing screen scans.
  int code = 1;
  for (const auto& item : items) {
    LocalProduct p;
    p.localId = item.id;
    p.name = item.name;
    p.category = item.category;
    p.unit = QStringLiteral("piece");
    p.salePrice = item.price;
    p.purchasePrice = item.price * 0.84;
    p.gstRate = item.gstRate;
    p.currentStock = item.stock;
    p.minimumStock = item.minimum;
    p.barcode = barcodeOf(code++);
    p.updatedAt = april(1);
    state.products.append(p);
  }
  int number = 1;
  for (int day = 1; day <= 16; ++day) {
    // A day has one to three sales: day 3 has one, day 1 two and day 2 three. Over the 16 days
    // that makes 32 invoices.
    for (int sale = 0; sale < 1 + day % 3; ++sale) {
      const auto& item = items[(day + sale) % 5];
      // Gives 1 to 4 pieces: the second sale of day 2 has 1 + (14 + 1) % 4 = 4 of Masala Tea, a
      // total of 480.
      const double quantity = 1 + (day * 7 + sale) % 4;
      const double total = quantity * item.price;
      // The same sum picks the product and the method, so credit falls just where the product
      // index is 0, the rice. Day 15 has the last such sale; day 16 gives the sums 16 and 17,
      // which are UPI and cash.
      const LocalPaymentMethod method =
          (day + sale) % 5 == 0
              ? LocalPaymentMethod::credit
              : ((day + sale) % 2 == 0 ? LocalPaymentMethod::upi : LocalPaymentMethod::cash);
      LocalInvoice invoice =
          invoiceOf(number, day % 2 == 0 ? "cust-1" : "cust-2", total, method, april(day, 9 + sale));
      state.invoices.append(invoice);
      state.invoiceItems.append({QStringLiteral("item-%1").arg(number), invoice.localId, item.id, item.name,
                                 std::nullopt, quantity, item.price, 0, 0, 0, total});
      if (method != LocalPaymentMethod::credit)
        state.payments.append({QStringLiteral("pay-%1").arg(number), invoice.localId, total, method,
                               LocalSyncStatus::pending, invoice.createdAt});
      ++number;
    }
  }
  state.expenses = {
      expenseOf(1, "rent", 18000, "Gupta Properties", "April shop rent", LocalPaymentMethod::upi, april(1)),
      expenseOf(2, "salary", 9500, "Ramesh", "Helper wages", LocalPaymentMethod::cash, april(1, 18)),
      expenseOf(3, "electricity", 2240.5, "State Power Board", std::nullopt, LocalPaymentMethod::upi,
                april(5)),
      expenseOf(4, "transport", 650, "City Tempo", "Stock pickup from the market", LocalPaymentMethod::cash,
                april(8)),
      expenseOf(5, "packaging", 480, std::nullopt, "Carry bags", LocalPaymentMethod::cash, april(11)),
      expenseOf(6, "maintenance", 1200, "Cool Air Services", "Freezer repair", LocalPaymentMethod::card,
                april(13)),
      expenseOf(7, "other", 150, std::nullopt, std::nullopt, LocalPaymentMethod::cash, april(15)),
      expenseOf(8, "transport", 300, "City Tempo", std::nullopt, LocalPaymentMethod::upi, april(16, 11)),
  };
  // The same state goes to the offline store and to the data core's writer, so both start from the
  // same records.
  services_->offlineStore.save(state);
  services_->dataCore.writer.replaceCoreState(state);
}

// Enough more products through the stock rules for a list that scrolls, a few
// of them short, and a purchase and a damage on the first product of the list.
void SampleShop::addStock() {
  OfflineRepository& repository = services_->repository;
  const QStringList names{"Aashirvaad Atta 5kg", "Amul Butter 500g",  "Bournvita 500g",  "Colgate Toothpaste",
                          "Dettol Soap",         "Good Day Biscuits", "Haldiram Bhujia", "Lux Soap",
                          "Maggi Noodles",       "Parle-G",           "Surf Excel 1kg",  "Tata Salt 1kg",
                          "Tata Tea Gold 250g",  "Moong Dal 1kg",     "Poha 500g",       "Sugar 1kg",
                          "Besan 500g",          "Rava 1kg",          "Jeera 100g",      "Haldi Powder 200g"};
  const QStringList categories{"Grocery", "Food & Beverage", "Food & Beverage", "Other", "Other"};
  // More than a page of the list, so that it shows its pages.
  for (qsizetype index = 0; index < 52; ++index) {
    clock_.advanceMicroseconds(1000);
    AddProductInput input;
    // The 20 names repeat from index 20 on: index 20 is the first name with #2, and index 51 is
    // Tata Salt 1kg #3.
    input.name = names.at(index % names.size()) +
                 (index < names.size() ? QString() : QStringLiteral(" #%1").arg(index / names.size() + 1));
    input.category = categories.at(index % categories.size());
    input.unit = index % 5 == 0 ? QStringLiteral("kg") : QStringLiteral("piece");
    input.sku = QStringLiteral("SKU-%1").arg(100 + index);
    input.barcode = barcodeOf(int(index) + 6);
    input.salePrice = 20 + (index * 37) % 480;
    input.purchasePrice = input.salePrice * 0.8;
    input.gstRate = index % 3 == 0 ? 5 : 18;
    // Stays below 40 and falls under the minimum of 5 now and then: index 6 opens with 42 % 40 =
    // 2.
    input.openingStock = (index * 7) % 40;
    input.minimumStock = 5;
    repository.addProduct(input);
  }
  // Read once before either change, so that both go to the same product even if the list order
  // changes.
  const StockListItem first = firstStockItem();
  clock_.set(april(10, 11));
  repository.adjustStock({first.id, 12, QStringLiteral("purchase")});
  clock_.set(april(14, 17));
  repository.adjustStock({first.id, -2, QStringLiteral("damage: broken seal")});
}

// Credit of different ages: some more than 30 days overdue, one paid in part.
void SampleShop::addCustomers() {
  OfflineRepository& repository = services_->repository;
  // Returns the new customer's id, which the part payment needs. The small clock step gives each
  // customer a separate time within the day set by at.
  const auto add = [&](const QString& name, const QString& phone, const QString& city, double opening) {
    CreateCustomerInput input;
    input.name = name;
    input.phone = phone;
    input.city = city;
    input.openingBalance = opening;
    clock_.advanceMicroseconds(1000);
    return repository.createCustomer(input).customerLocalId;
  };
  // Seen from 16 April, the balances of January and February are more than 30 days old, while
  // those of 25 March are 22 days old.
  at(1, 10);
  const QString ravi =
      add(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"), QStringLiteral("Pune"), 1250);
  at(2, 20);
  add(QStringLiteral("Sunita Devi"), QStringLiteral("9812345678"), QStringLiteral("Nashik"), 640);
  at(3, 1);
  // Leaves 1000 of the opening 1250 owing.
  repository.recordCustomerPayment({ravi, 250, LocalPaymentMethod::upi, QStringLiteral("Part payment")});
  at(3, 25);
  add(QStringLiteral("Arjun Mehta"), QStringLiteral("9988776655"), QString(), 300);
  add(QStringLiteral("Priya Sharma"), QStringLiteral("9090909090"), QStringLiteral("Mumbai"), 0);
  const QStringList more{"Anita Joshi",  "Bharat Patil", "Chetan Rao",   "Deepa Nair",     "Farhan Ali",
                         "Geeta Iyer",   "Harish Gupta", "Imran Khan",   "Jaya Menon",     "Kavita Singh",
                         "Lokesh Yadav", "Meera Pillai", "Naveen Reddy", "Omkar Kulkarni", "Pooja Desai",
                         "Rahul Verma",  "Sneha Kapoor", "Tarun Bose",   "Usha Rani",      "Vikram Sethi"};
  for (qsizetype i = 0; i < more.size(); ++i) {
    // Every fourth customer owes money, starting with the first: 150, 750, 1350, 1950 and 2550.
    // The phone numbers end in 00 to 19.
    add(more[i], QStringLiteral("70000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Pune"),
        i % 4 == 0 ? 150.0 * (i + 1) : 0.0);
  }
}

StockListItem SampleShop::firstStockItem() { return services_->repository.searchStockItems().value(0); }

// Loads the whole stored state, changes the session fields and saves it again, so everything else
// in it is kept. It relies on the state that storeSales saved. The role stays for whatever is
// drawn next, until another call replaces it.
void SampleShop::signIn(const QString& role) {
  OfflineDatabaseState stored = *services_->offlineStore.load();
  stored.cloudSession.isConnected = true;
  stored.cloudSession.baseUrl = QStringLiteral("http://127.0.0.1:9");
  stored.cloudSession.role = role;
  services_->offlineStore.save(stored);
}

// The context refers to the shop's own services, so it must not outlive the shop. Its role is
// owner, whatever role signIn stored.
WorkspaceContext SampleShop::context(const QString& languageCode) {
  return WorkspaceContext{
      .repository = services_->repository,
      .changes = services_->repository.changes(),
      .cloudClient = nullptr,
      .sessionManager = services_->sessionManager,
      .network = network_,
      .crashLog = services_->crashLog,
      .fileDialogs = fileDialogs_,
      .profile = profile_,
      .role = ShellRole::owner,
      .languageCode = languageCode,
  };
}
