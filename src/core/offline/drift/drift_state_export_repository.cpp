#include "core/offline/drift/drift_state_export_repository.h"

#include <sqlite3.h>

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// Texts that repeat across rows (statuses, categories, units, and the ids and names that
// rows point at) are decoded once and shared, so a million ledger rows do not hold a
// million copies of "synced" or of their product's id.
class TextPool {
 public:
  QString text(const char* utf8, int size) {
    buffer_.resize(size);
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80) return pooled(QString::fromUtf8(utf8, size));
      buffer_[i] = byte;
    }
    const QStringView view(buffer_.constData(), size);
    const auto found = texts_.find(view);
    if (found != texts_.end()) return *found;
    return pooled(QString::fromUtf8(utf8, size));  // as every text is read
  }
  void clear() { texts_ = {}; }

 private:
  QString pooled(QString decoded) { return *texts_.insert(std::move(decoded)).first; }

  struct Hash {
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
  };
  std::unordered_set<QString, Hash, Equal> texts_;
  QVarLengthArray<char16_t, 256> buffer_;
};

// The order SQLite gives text of a UTF-8 file (byte order, which is code point order),
// for UTF-16 text: surrogates, which stand for the code points above U+FFFF, go last.
int compareCodePoints(QStringView a, QStringView b) {
  const auto rank = [](char16_t unit) -> int {
    if (unit >= 0xD800 && unit < 0xE000) return unit + 0x2000;
    if (unit >= 0xE000) return unit - 0x800;
    return unit;
  };
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    if (x != y) return rank(x) < rank(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// How a whole table is read: the columns read as shared texts (all but those named
// here), a column left out of the row (read apart), and the order of the result.
struct TablePlan {
  std::vector<std::string> ownTexts;  // texts of one row only (its id, its number)
  std::string skipped;                // not read into the row
  // The order as SQL writes it, and the same order kept in memory: the first key is
  // created_at (an integer) or a text column, the second always local_id.
  const char* orderBy;
  const char* firstKey;
};

enum class CellMode { pooled, own, skipped };

// Reads every row of Row's table in file order straight into records, then sorts them
// into the plan's order; the records end up exactly as an ORDER BY would give them.
// When the keys hold values that sort differently in memory (not integers or not UTF-8
// text, or a file not in UTF-8), the table is read again with the ORDER BY.
template <class Row, class MakeRecord, class Less>
auto loadTable(StorvellaDatabase& database, TextPool& pool, const TablePlan& plan, MakeRecord&& makeRecord,
               Less&& less) {
  using Record = std::decay_t<decltype(makeRecord(std::declval<Row&&>(), std::declval<sqlite3_stmt*>()))>;
  const TableSchema& schema = tableSchema<Row>();
  std::vector<CellMode> modes;
  int firstKey = -1;
  int idKey = -1;
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    const std::string& name = schema.columns[i].sqlName;
    const bool own = std::find(plan.ownTexts.begin(), plan.ownTexts.end(), name) != plan.ownTexts.end();
    modes.push_back(name == plan.skipped ? CellMode::skipped : own ? CellMode::own : CellMode::pooled);
    if (name == plan.firstKey) firstKey = static_cast<int>(i);
    if (name == "local_id") idKey = static_cast<int>(i);
  }
  const bool keyIsTime = std::string(plan.firstKey) == "created_at";

  const auto keysSortAsInMemory = [&](sqlite3_stmt* statement) {
    for (const int key : {firstKey, idKey}) {
      const int type = sqlite3_column_type(statement, key);
      if (key == firstKey && keyIsTime) {
        // Whole seconds that fit the microseconds of a date-time.
        const qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000;
        const qint64 seconds = sqlite3_column_int64(statement, key);
        if (type != SQLITE_INTEGER || seconds > limit || seconds < -limit) return false;
        continue;
      }
      if (type != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, key));
      const int size = sqlite3_column_bytes(statement, key);
      const bool ascii =
          std::all_of(text, text + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      // Text that is not valid UTF-8 reads as something else and would sort apart.
      if (!ascii && QString::fromUtf8(text, size).toUtf8() != QByteArrayView(text, size)) return false;
    }
    return true;
  };

  const auto read = [&](bool ordered, QList<Record>& records) {
    bool sortable = true;
    struct LastText {
      bool set = false;
      std::string bytes;
      QString text;
    };
    std::vector<LastText> last(modes.size());
    const std::string sql = tablesql::select(schema, {}, ordered ? plan.orderBy : std::string());
    database.queryRowsWhile(sql, {}, [&](sqlite3_stmt* statement) {
      if (!ordered && !keysSortAsInMemory(statement)) {
        sortable = false;
        return false;
      }
      Row row;
      drift_detail::forEachColumn<Row>([&](std::size_t index, const auto& column) {
        using T = std::decay_t<decltype(row.*(column.member))>;
        using Base = typename NullableField<T>::Base;
        const int at = static_cast<int>(index);
        if (modes[index] == CellMode::skipped) return;
        if (sqlite3_column_type(statement, at) == SQLITE_NULL) {
          if constexpr (!NullableField<T>::value) {
            throw InvalidRowError("NULL in the NOT NULL column " + schema.name + "." + column.sqlName);
          }
          return;
        }
        if constexpr (std::is_same_v<Base, QString>) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, at));
          const int size = sqlite3_column_bytes(statement, at);
          if (modes[index] == CellMode::own) {
            row.*(column.member) = QString::fromUtf8(text, size);
          } else {
            // Neighbouring rows often hold the same value (a status, the lines' invoice):
            // the column's last text answers before the pool is searched.
            LastText& previous = last[index];
            if (!previous.set || std::string_view(text, size) != previous.bytes) {
              previous = {true, std::string(text, size), pool.text(text, size)};
            }
            row.*(column.member) = previous.text;
          }
        } else if constexpr (std::is_same_v<Base, double>) {
          row.*(column.member) = sqlite3_column_double(statement, at);
        } else if constexpr (std::is_same_v<Base, qint64>) {
          row.*(column.member) = static_cast<qint64>(sqlite3_column_int64(statement, at));
        } else {
          static_assert(std::is_same_v<Base, DateTime>);
          row.*(column.member) = DateTime::fromSeconds(sqlite3_column_int64(statement, at));
        }
      });
      records.append(makeRecord(std::move(row), statement));
      return true;
    });
    return sortable;
  };

  QList<Record> records;
  const SqlValue count = database.queryValue("SELECT count(*) FROM " + schema.name);
  if (const qint64* rows = std::get_if<qint64>(&count)) records.reserve(*rows);
  if (read(false, records)) {
    if (!std::is_sorted(records.cbegin(), records.cend(), less))
      std::sort(records.begin(), records.end(), less);
    return records;
  }
  records.clear();
  read(true, records);
  return records;
}

template <class Record>
bool byLocalId(const Record& a, const Record& b) {
  return compareCodePoints(a.localId, b.localId) < 0;
}
template <class Record>
auto byTimeThenId() {
  return [](const Record& a, const Record& b) {
    const qint64 x = a.createdAt.microsecondsSinceEpoch();
    const qint64 y = b.createdAt.microsecondsSinceEpoch();
    return x != y ? x < y : byLocalId(a, b);
  };
}
template <class Record>
auto byTextThenId(QString Record::*first) {
  return [first](const Record& a, const Record& b) {
    const int order = compareCodePoints(a.*first, b.*first);
    return order != 0 ? order < 0 : byLocalId(a, b);
  };
}

// Records of the typed tables come through the one mapping, the row given up as it goes.
template <class Row>
auto mapped() {
  return [](Row&& row, sqlite3_stmt*) { return drift_mapping::fromRow(row); };
}

const TablePlan productsPlan{{}, {}, "name, local_id", "name"};
const TablePlan customersPlan{{}, {}, "name, local_id", "name"};
const TablePlan invoicesPlan{{"invoice_number", "notes"}, {}, "created_at, local_id", "created_at"};
const TablePlan invoiceItemsPlan{{"local_id"}, {}, "invoice_local_id, local_id", "invoice_local_id"};
const TablePlan paymentsPlan{{"local_id"}, {}, "created_at, local_id", "created_at"};
const TablePlan stockLedgerPlan{{"local_id"}, {}, "created_at, local_id", "created_at"};
const TablePlan creditLedgerPlan{{"local_id", "notes"}, {}, "created_at, local_id", "created_at"};
const TablePlan expensesPlan{{"local_id", "description"}, {}, "created_at, local_id", "created_at"};
// The payload stays the text it was stored as until someone reads it.
const TablePlan syncQueuePlan{
    {"local_id", "idempotency_key", "error_message"}, "payload_json", "created_at, local_id", "created_at"};

template <class Reader>
auto loadBySql(StorvellaDatabase& database, const char* sql, Reader&& read) {
  QList<std::decay_t<decltype(read(std::declval<const SQLite::Statement&>()))>> records;
  database.query(sql, {}, [&](const SQLite::Statement& statement) { records.append(read(statement)); });
  return records;
}

}  // namespace

// One whole-state read: the pool shares texts between the tables it reads in turn.
struct DriftStateExportRepository::Reading {
  TextPool pool;
};

DriftStateExportRepository::DriftStateExportRepository(StorvellaDatabase& database) : database_(database) {}
DriftStateExportRepository::~DriftStateExportRepository() = default;

// Within a whole read the tables share its pool; a table read on its own has a pool of
// its own, gone with the read.
template <class F>
auto DriftStateExportRepository::withPool(F&& read) {
  TextPool own;
  return read(reading_ ? reading_->pool : own);
}

QList<LocalProduct> DriftStateExportRepository::loadProducts() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftProduct>(database_, pool, productsPlan, mapped<DriftProduct>(),
                                   byTextThenId(&LocalProduct::name));
  });
}
QList<LocalServiceItem> DriftStateExportRepository::loadServices() {
  return loadBySql(database_, drift_mapping::selectServicesSql, drift_mapping::readService);
}
QList<LocalProductSerial> DriftStateExportRepository::loadProductSerials() {
  return loadBySql(database_, drift_mapping::selectProductSerialsSql, drift_mapping::readProductSerial);
}
QList<LocalCustomer> DriftStateExportRepository::loadCustomers() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftCustomer>(database_, pool, customersPlan, mapped<DriftCustomer>(),
                                    byTextThenId(&LocalCustomer::name));
  });
}
QList<LocalInvoice> DriftStateExportRepository::loadInvoices() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftInvoice>(database_, pool, invoicesPlan, mapped<DriftInvoice>(),
                                   byTimeThenId<LocalInvoice>());
  });
}
QList<LocalInvoiceItem> DriftStateExportRepository::loadInvoiceItems() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftInvoiceItem>(database_, pool, invoiceItemsPlan, mapped<DriftInvoiceItem>(),
                                       byTextThenId(&LocalInvoiceItem::invoiceLocalId));
  });
}
QList<LocalPayment> DriftStateExportRepository::loadPayments() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftPayment>(database_, pool, paymentsPlan, mapped<DriftPayment>(),
                                   byTimeThenId<LocalPayment>());
  });
}
QList<LocalStockLedgerEntry> DriftStateExportRepository::loadStockLedger() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftStockLedgerEntry>(database_, pool, stockLedgerPlan, mapped<DriftStockLedgerEntry>(),
                                            byTimeThenId<LocalStockLedgerEntry>());
  });
}
QList<LocalCreditLedgerEntry> DriftStateExportRepository::loadCreditLedger() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftCreditLedgerEntry>(database_, pool, creditLedgerPlan,
                                             mapped<DriftCreditLedgerEntry>(),
                                             byTimeThenId<LocalCreditLedgerEntry>());
  });
}
QList<LocalExpense> DriftStateExportRepository::loadExpenses() {
  return withPool([&](TextPool& pool) {
    return loadTable<DriftExpense>(database_, pool, expensesPlan, mapped<DriftExpense>(),
                                   byTimeThenId<LocalExpense>());
  });
}
QList<LocalSyncQueueItem> DriftStateExportRepository::loadSyncQueue() {
  const int payloadColumn = 3;  // payload_json in the table's column order
  Q_ASSERT(tableSchema<DriftSyncQueueItem>().columns[payloadColumn].sqlName == "payload_json");
  return withPool([&](TextPool& pool) {
    return loadTable<DriftSyncQueueItem>(
        database_, pool, syncQueuePlan,
        [&](DriftSyncQueueItem&& row, sqlite3_stmt* statement) {
          if (sqlite3_column_type(statement, payloadColumn) == SQLITE_NULL) {
            throw InvalidRowError("NULL in the NOT NULL column pos_sync_queue.payload_json");
          }
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, payloadColumn));
          const int size = sqlite3_column_bytes(statement, payloadColumn);
          return drift_mapping::fromRow(row, SyncPayload::fromStoredText(QByteArray(text, size)));
        },
        byTimeThenId<LocalSyncQueueItem>());
  });
}
QList<LocalPrintJob> DriftStateExportRepository::loadPrintJobs() {
  return loadBySql(database_, drift_mapping::selectPrintJobsSql, drift_mapping::readPrintJob);
}

// The lists are loaded one after another in this order; any failing read ends the
// merge and the given state is left as it was.
OfflineDatabaseState DriftStateExportRepository::mergeInto(const OfflineDatabaseState& state) {
  // Texts are shared within one whole read only: ids of the products, customers and
  // invoices that later tables point at, and the values that repeat.
  reading_ = std::make_unique<Reading>();
  struct Done {
    std::unique_ptr<Reading>& reading;
    ~Done() { reading.reset(); }
  } done{reading_};
  OfflineDatabaseState merged = state;
  merged.products = mergeByLocalId(loadProducts(), state.products);
  merged.services = mergeByLocalId(loadServices(), state.services);
  merged.productSerials = mergeByLocalId(loadProductSerials(), state.productSerials);
  merged.customers = mergeByLocalId(loadCustomers(), state.customers);
  merged.invoices = mergeByLocalId(loadInvoices(), state.invoices);
  merged.invoiceItems = mergeByLocalId(loadInvoiceItems(), state.invoiceItems);
  merged.payments = mergeByLocalId(loadPayments(), state.payments);
  // Nothing later points at invoices; their ids need not stay in the pool.
  reading_->pool.clear();
  merged.stockLedger = mergeByLocalId(loadStockLedger(), state.stockLedger);
  merged.creditLedger = mergeByLocalId(loadCreditLedger(), state.creditLedger);
  merged.expenses = mergeByLocalId(loadExpenses(), state.expenses);
  reading_->pool.clear();
  merged.syncQueue = mergeByLocalId(loadSyncQueue(), state.syncQueue);
  merged.printJobs = mergeByLocalId(loadPrintJobs(), state.printJobs);
  return merged;
}
