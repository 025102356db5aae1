#include "core/offline/drift/drift_state_export_repository.h"

#include <sqlite3.h>

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/snapshot_readers.h"
#include "core/offline/drift/storvella_database.h"

namespace {

// Texts of one row each (ids, numbers, notes) decoded side by side into shared blocks
// rather than one allocation apiece: a million ledger ids then cost their characters, not
// a heap block each. Every text holds a reference to its block, so a block lives as long
// as any of its texts; a text changed while others share its block gets a copy of its
// own, as any shared QString does, and each text ends in the NUL that QString keeps.
class PackedTexts {
 public:
  QString text(const char* utf8, int size) {
    if (size == 0) return QString::fromUtf8(utf8, size);  // as every text is read
    for (int i = 0; i < size; ++i) {
      if (static_cast<unsigned char>(utf8[i]) >= 0x80) return QString::fromUtf8(utf8, size);
    }
    if (size + 1 > blockUnits / 4) return QString::fromUtf8(utf8, size);
    if (block_.d_ptr() == nullptr || used_ + size + 1 > block_.constAllocatedCapacity()) {
      block_ = QString::DataPointer(QTypedArrayData<char16_t>::allocate(blockUnits));
      used_ = 0;
    }
    char16_t* at = block_.data() + used_;
    for (int i = 0; i < size; ++i) at[i] = static_cast<unsigned char>(utf8[i]);
    at[size] = u'\0';
    used_ += size + 1;
    QString::DataPointer view(block_);  // one more reference to the block
    view.setBegin(at);
    view.size = size;
    return QString(std::move(view));
  }

 private:
  static constexpr qsizetype blockUnits = 8192;
  QString::DataPointer block_;  // the block being filled, referenced by this object too
  qsizetype used_ = 0;
};

// Memory for what a whole read needs only while it runs (each table's pools, the indexes
// of the tables others point at), taken straight from the system and given back whole
// when the read ends. From the heap it would be left behind as holes among the records
// and texts the load keeps, which the process would go on holding.
class SystemPages final : public std::pmr::memory_resource {
 public:
  static SystemPages* instance() {
    static SystemPages pages;
    return &pages;
  }

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
#if defined(Q_OS_UNIX)
    if (alignment <= 4096) {
      void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (at == MAP_FAILED) throw std::bad_alloc();
      return at;
    }
#endif
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override {
#if defined(Q_OS_UNIX)
    if (alignment <= 4096) {
      munmap(at, bytes);
      return;
    }
#endif
    std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// The memory of one table read's temporary structures: large pieces of system pages,
// all given back at once when it goes.
class ReadArena {
 public:
  ReadArena() : arena_(1 << 20, SystemPages::instance()) {}
  std::pmr::memory_resource* resource() { return &arena_; }

 private:
  std::pmr::monotonic_buffer_resource arena_;
};

// Texts that repeat down a column (statuses, categories, units, and the ids and names that
// rows point at) are decoded once and shared, so a million ledger rows do not hold a
// million copies of "synced" or of their product's id. One pool serves one column; its
// entries live in the read's arena, its texts in the read's packed blocks.
class TextPool {
 public:
  explicit TextPool(std::pmr::memory_resource* memory) : texts_(memory) {}

  QString text(const char* utf8, int size, PackedTexts& packed) {
    const std::string_view bytes(utf8, size);
    const auto found = texts_.find(bytes);
    if (found != texts_.end()) return found->second;
    QString decoded = packed.text(utf8, size);
    texts_.emplace(std::pmr::string(bytes, texts_.get_allocator()), decoded);
    return decoded;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::pmr::unordered_map<std::pmr::string, QString, Hash, std::equal_to<>> texts_;
};

// Texts of one column of a table already read, found by their UTF-8 bytes, so that rows of
// another table pointing at them (a line's invoice, product and product name, a ledger
// entry's product) hold those very texts rather than copies: a million lines would
// otherwise keep a second copy of every invoice id, and each table a pool of the products'.
// Only ASCII texts are kept, whose bytes are their UTF-16 units one by one.
class TextLookup {
 public:
  virtual ~TextLookup() = default;
  // The text equal to these bytes, or null when the column holds none.
  virtual const QString* find(const char* utf8, int size) const = 0;
};

template <class Record>
class TextIndex final : public TextLookup {
 public:
  TextIndex(const QList<Record>& records, QString Record::*member, std::pmr::memory_resource* memory)
      : records_(records), member_(member), slots_(memory) {
    std::size_t capacity = 16;
    while (capacity < static_cast<std::size_t>(records.size()) * 2) capacity *= 2;
    slots_.assign(capacity, -1);
    mask_ = capacity - 1;
    for (qsizetype i = 0; i < records.size(); ++i) {
      const QString& text = records[i].*member_;
      if (text.isEmpty() ||
          !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        continue;
      std::size_t at = hash(text.utf16(), text.size()) & mask_;
      while (slots_[at] >= 0 && records_[slots_[at]].*member_ != text) at = (at + 1) & mask_;
      if (slots_[at] < 0) slots_[at] = static_cast<qint32>(i);
    }
  }

  const QString* find(const char* utf8, int size) const override {
    if (size == 0) return nullptr;
    std::size_t at = hash(reinterpret_cast<const unsigned char*>(utf8), size) & mask_;
    for (; slots_[at] >= 0; at = (at + 1) & mask_) {
      const QString& text = records_[slots_[at]].*member_;
      if (text.size() != size) continue;
      const ushort* units = text.utf16();
      if (std::equal(units, units + size, utf8,
                     [](ushort unit, char byte) { return unit == static_cast<unsigned char>(byte); }))
        return &text;
    }
    return nullptr;
  }

 private:
  // FNV-1a over the code units, so the bytes and the UTF-16 units of one ASCII text hash alike.
  template <class Unit>
  static std::size_t hash(const Unit* units, qsizetype size) {
    std::uint64_t value = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i)
      value = (value ^ static_cast<std::uint64_t>(units[i])) * 1099511628211ull;
    return static_cast<std::size_t>(value ^ (value >> 32));
  }

  const QList<Record>& records_;
  QString Record::*member_;
  std::pmr::vector<qint32> slots_;
  std::size_t mask_ = 0;
};

// Columns whose texts are looked up in a table already read before anything else.
using ColumnLookups = std::vector<std::pair<std::string, const TextLookup*>>;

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

// How a whole table is read: which text columns repeat (shared through a pool of the
// column, all those not named here), a column left out of the row (read apart), and the
// order of the result.
struct TablePlan {
  std::vector<std::string> ownTexts;  // texts of one row only (its id, its number)
  // Texts that repeat only on neighbouring rows (the lines' invoice): the last one is
  // shared, with no pool of every value.
  std::vector<std::string> runTexts;
  std::string skipped;  // not read into the row
  // The order as SQL writes it, and the same order kept in memory: the first key is
  // created_at (an integer) or a text column, the second always local_id.
  const char* orderBy;
  const char* firstKey;
};

enum class CellMode { pooled, own, run, skipped };

// Reads every row of Row's table in file order straight into records, then sorts them
// into the plan's order; the records end up exactly as an ORDER BY would give them.
// When the keys hold values that sort differently in memory (not integers or not UTF-8
// text, or a file not in UTF-8), the table is read again with the ORDER BY.
template <class Row, class MakeRecord, class Less>
auto loadTable(StorvellaDatabase& database, const TablePlan& plan, MakeRecord&& makeRecord, Less&& less,
               const ColumnLookups& lookups = {}) {
  using Record = std::decay_t<decltype(makeRecord(std::declval<Row&&>(), std::declval<sqlite3_stmt*>()))>;
  const TableSchema& schema = tableSchema<Row>();
  std::vector<CellMode> modes;
  std::vector<const TextLookup*> lookupOf(schema.columns.size(), nullptr);
  int firstKey = -1;
  int idKey = -1;
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    const std::string& name = schema.columns[i].sqlName;
    const auto named = [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    modes.push_back(name == plan.skipped   ? CellMode::skipped
                    : named(plan.ownTexts) ? CellMode::own
                    : named(plan.runTexts) ? CellMode::run
                                           : CellMode::pooled);
    for (const auto& [column, lookup] : lookups) {
      if (column == name) lookupOf[i] = lookup;
    }
    if (name == plan.firstKey) firstKey = static_cast<int>(i);
    if (name == "local_id") idKey = static_cast<int>(i);
  }
  const bool keyIsTime = std::string(plan.firstKey) == "created_at";

  const auto keysSortAsInMemory = [&](sqlite3_stmt* statement) {
    for (const int key : {firstKey, idKey}) {
      const int type = sqlite3_column_type(statement, key);
      if (key == firstKey && keyIsTime) {
        // Whole seconds that fit the microseconds of a date-time.
        const qint64 limit = DateTime::maxMicroseconds / 1'000'000;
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
    ReadArena arena;  // declared before the pools, so it outlives them
    std::vector<TextPool> pools;
    pools.reserve(modes.size());
    for (std::size_t i = 0; i < modes.size(); ++i) pools.emplace_back(arena.resource());
    PackedTexts packed;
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
            row.*(column.member) = packed.text(text, size);
          } else {
            // Neighbouring rows often hold the same value (a status, the lines' invoice):
            // the column's last text answers before the pool is searched.
            LastText& previous = last[index];
            if (!previous.set || std::string_view(text, size) != previous.bytes) {
              const QString* found = lookupOf[index] != nullptr ? lookupOf[index]->find(text, size) : nullptr;
              QString shared = found != nullptr                ? *found
                               : modes[index] == CellMode::run ? packed.text(text, size)
                                                               : pools[index].text(text, size, packed);
              previous.set = true;
              previous.bytes.assign(text, static_cast<std::size_t>(size));
              previous.text = std::move(shared);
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

// Ids, numbers and notes are texts of one row; the texts that point at another table's
// rows repeat down their column, or (the lines' and payments' invoice) on neighbouring rows.
const TablePlan productsPlan{{"local_id"}, {}, {}, "name, local_id", "name"};
const TablePlan customersPlan{{"local_id"}, {}, {}, "name, local_id", "name"};
const TablePlan invoicesPlan{
    {"local_id", "invoice_number", "notes"}, {}, {}, "created_at, local_id", "created_at"};
const TablePlan invoiceItemsPlan{
    {"local_id"}, {"invoice_local_id"}, {}, "invoice_local_id, local_id", "invoice_local_id"};
const TablePlan paymentsPlan{{"local_id"}, {"invoice_local_id"}, {}, "created_at, local_id", "created_at"};
const TablePlan stockLedgerPlan{{"local_id"}, {}, {}, "created_at, local_id", "created_at"};
const TablePlan creditLedgerPlan{{"local_id", "notes"}, {}, {}, "created_at, local_id", "created_at"};
const TablePlan expensesPlan{{"local_id", "description"}, {}, {}, "created_at, local_id", "created_at"};
// The payload stays the text it was stored as (packed) until someone reads it.
const TablePlan syncQueuePlan{{"local_id", "idempotency_key", "error_message"},
                              {},
                              "payload_json",
                              "created_at, local_id",
                              "created_at"};

template <class Reader>
auto loadBySql(StorvellaDatabase& database, const char* sql, Reader&& read) {
  QList<std::decay_t<decltype(read(std::declval<const SQLite::Statement&>()))>> records;
  database.query(sql, {}, [&](const SQLite::Statement& statement) { records.append(read(statement)); });
  return records;
}

QList<LocalProduct> readProducts(StorvellaDatabase& database) {
  return loadTable<DriftProduct>(database, productsPlan, mapped<DriftProduct>(),
                                 byTextThenId(&LocalProduct::name));
}
QList<LocalServiceItem> readServices(StorvellaDatabase& database) {
  return loadBySql(database, drift_mapping::selectServicesSql, drift_mapping::readService);
}
QList<LocalProductSerial> readProductSerials(StorvellaDatabase& database) {
  return loadBySql(database, drift_mapping::selectProductSerialsSql, drift_mapping::readProductSerial);
}
QList<LocalCustomer> readCustomers(StorvellaDatabase& database) {
  return loadTable<DriftCustomer>(database, customersPlan, mapped<DriftCustomer>(),
                                  byTextThenId(&LocalCustomer::name));
}
QList<LocalInvoice> readInvoices(StorvellaDatabase& database) {
  return loadTable<DriftInvoice>(database, invoicesPlan, mapped<DriftInvoice>(),
                                 byTimeThenId<LocalInvoice>());
}
QList<LocalInvoiceItem> readInvoiceItems(StorvellaDatabase& database, const ColumnLookups& lookups = {}) {
  return loadTable<DriftInvoiceItem>(database, invoiceItemsPlan, mapped<DriftInvoiceItem>(),
                                     byTextThenId(&LocalInvoiceItem::invoiceLocalId), lookups);
}
QList<LocalPayment> readPayments(StorvellaDatabase& database, const ColumnLookups& lookups = {}) {
  return loadTable<DriftPayment>(database, paymentsPlan, mapped<DriftPayment>(), byTimeThenId<LocalPayment>(),
                                 lookups);
}
QList<LocalStockLedgerEntry> readStockLedger(StorvellaDatabase& database, const ColumnLookups& lookups = {}) {
  return loadTable<DriftStockLedgerEntry>(database, stockLedgerPlan, mapped<DriftStockLedgerEntry>(),
                                          byTimeThenId<LocalStockLedgerEntry>(), lookups);
}
QList<LocalCreditLedgerEntry> readCreditLedger(StorvellaDatabase& database) {
  return loadTable<DriftCreditLedgerEntry>(database, creditLedgerPlan, mapped<DriftCreditLedgerEntry>(),
                                           byTimeThenId<LocalCreditLedgerEntry>());
}
QList<LocalExpense> readExpenses(StorvellaDatabase& database) {
  return loadTable<DriftExpense>(database, expensesPlan, mapped<DriftExpense>(),
                                 byTimeThenId<LocalExpense>());
}
QList<LocalSyncQueueItem> readSyncQueue(StorvellaDatabase& database) {
  const int payloadColumn = 3;  // payload_json in the table's column order
  Q_ASSERT(tableSchema<DriftSyncQueueItem>().columns[payloadColumn].sqlName == "payload_json");
  SyncPayload::Packer packer;
  return loadTable<DriftSyncQueueItem>(
      database, syncQueuePlan,
      [&](DriftSyncQueueItem&& row, sqlite3_stmt* statement) {
        if (sqlite3_column_type(statement, payloadColumn) == SQLITE_NULL) {
          throw InvalidRowError("NULL in the NOT NULL column pos_sync_queue.payload_json");
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, payloadColumn));
        const int size = sqlite3_column_bytes(statement, payloadColumn);
        return drift_mapping::fromRow(row, packer.pack(text, size));
      },
      byTimeThenId<LocalSyncQueueItem>());
}
QList<LocalPrintJob> readPrintJobs(StorvellaDatabase& database) {
  return loadBySql(database, drift_mapping::selectPrintJobsSql, drift_mapping::readPrintJob);
}

// The lists of a whole read, each read on its own.
struct TableLists {
  QList<LocalProduct> products;
  QList<LocalServiceItem> services;
  QList<LocalProductSerial> productSerials;
  QList<LocalCustomer> customers;
  QList<LocalInvoice> invoices;
  QList<LocalInvoiceItem> invoiceItems;
  QList<LocalPayment> payments;
  QList<LocalStockLedgerEntry> stockLedger;
  QList<LocalCreditLedgerEntry> creditLedger;
  QList<LocalExpense> expenses;
  QList<LocalSyncQueueItem> syncQueue;
  QList<LocalPrintJob> printJobs;
};

// Indexes over a table of the whole read, for the reads of the tables that point at it:
// those wait until the table is read and indexed. Empty when its read failed (which fails
// the whole read anyway).
template <class Record>
class SharedIndexes {
 public:
  // Indexes `records` by each of `members`, then lets the waiting reads go on.
  template <class Read>
  void make(QList<Record>& records, std::initializer_list<QString Record::*> members, Read&& read) {
    try {
      records = read();
      for (QString Record::*member : members) indexes_.emplace_back(records, member, arena_.resource());
    } catch (...) {
      indexes_.clear();
      made_.set_value(false);
      throw;
    }
    made_.set_value(true);
  }
  // The index by the n-th member, once made; null if the table could not be read.
  const TextLookup* index(std::size_t n) { return ready_.get() ? &indexes_[n] : nullptr; }

 private:
  ReadArena arena_;
  std::deque<TextIndex<Record>> indexes_;  // never moved once made
  std::promise<bool> made_;
  std::shared_future<bool> ready_ = made_.get_future().share();
};

// What the reads of a whole read share: the products' ids and names, and the invoices' ids.
struct SharedTables {
  SharedIndexes<LocalProduct> products;  // by local id, by name
  SharedIndexes<LocalInvoice> invoices;  // by local id
};

// The reads of a whole read, in the order a failure is reported: the largest tables each
// alone, the small ones together. The products and the invoices come before the tables
// that point at them, whose reads wait for them (on one connection, the order alone sees
// to it).
std::vector<std::function<void(StorvellaDatabase&)>> tableReads(TableLists& lists, SharedTables& shared) {
  return {
      [&](StorvellaDatabase& db) {
        shared.products.make(lists.products, {&LocalProduct::localId, &LocalProduct::name},
                             [&] { return readProducts(db); });
        lists.services = readServices(db);
        lists.productSerials = readProductSerials(db);
        lists.customers = readCustomers(db);
      },
      [&](StorvellaDatabase& db) {
        shared.invoices.make(lists.invoices, {&LocalInvoice::localId}, [&] { return readInvoices(db); });
      },
      [&](StorvellaDatabase& db) {
        lists.invoiceItems = readInvoiceItems(db, {{"invoice_local_id", shared.invoices.index(0)},
                                                   {"item_local_id", shared.products.index(0)},
                                                   {"item_name", shared.products.index(1)}});
      },
      [&](StorvellaDatabase& db) {
        lists.payments = readPayments(db, {{"invoice_local_id", shared.invoices.index(0)}});
      },
      [&](StorvellaDatabase& db) {
        lists.stockLedger = readStockLedger(db, {{"product_local_id", shared.products.index(0)}});
      },
      [&](StorvellaDatabase& db) {
        lists.creditLedger = readCreditLedger(db);
        lists.expenses = readExpenses(db);
      },
      [&](StorvellaDatabase& db) {
        lists.syncQueue = readSyncQueue(db);
        lists.printJobs = readPrintJobs(db);
      },
  };
}

// Every table, on read-only connections of one snapshot in threads of their own where
// the file allows it, else one after another in one read transaction of the connection
// itself (a memory database, a transaction of its own running, or another program holding
// the write lock past the wait). A failing read fails the whole; the first failure in the
// reads' order is the one thrown.
TableLists readEveryTable(StorvellaDatabase& database) {
  TableLists lists;
  SharedTables shared;  // declared after the lists it points into, so it goes first
  const std::vector<std::function<void(StorvellaDatabase&)>> reads = tableReads(lists, shared);
  std::optional<SnapshotReaders> readers;
  if (SnapshotReaders::canServe(database)) {
    try {
      readers.emplace(database, static_cast<int>(reads.size()));
    } catch (const SQLite::Exception&) {
      readers.reset();
    }
  }
  if (!readers) {
    database.readTransaction([&] {
      for (const auto& read : reads) read(database);
    });
    return lists;
  }
  std::vector<std::future<void>> running;
  running.reserve(reads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    running.push_back(
        std::async(std::launch::async, reads[i], std::ref(readers->reader(static_cast<int>(i)))));
  }
  std::exception_ptr failure;
  for (auto& read : running) {
    try {
      read.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return lists;
}

}  // namespace

DriftStateExportRepository::DriftStateExportRepository(StorvellaDatabase& database) : database_(database) {}
DriftStateExportRepository::~DriftStateExportRepository() = default;

QList<LocalProduct> DriftStateExportRepository::loadProducts() { return readProducts(database_); }
QList<LocalServiceItem> DriftStateExportRepository::loadServices() { return readServices(database_); }
QList<LocalProductSerial> DriftStateExportRepository::loadProductSerials() {
  return readProductSerials(database_);
}
QList<LocalCustomer> DriftStateExportRepository::loadCustomers() { return readCustomers(database_); }
QList<LocalInvoice> DriftStateExportRepository::loadInvoices() { return readInvoices(database_); }
QList<LocalInvoiceItem> DriftStateExportRepository::loadInvoiceItems() { return readInvoiceItems(database_); }
QList<LocalPayment> DriftStateExportRepository::loadPayments() { return readPayments(database_); }
QList<LocalStockLedgerEntry> DriftStateExportRepository::loadStockLedger() {
  return readStockLedger(database_);
}
QList<LocalCreditLedgerEntry> DriftStateExportRepository::loadCreditLedger() {
  return readCreditLedger(database_);
}
QList<LocalExpense> DriftStateExportRepository::loadExpenses() { return readExpenses(database_); }
QList<LocalSyncQueueItem> DriftStateExportRepository::loadSyncQueue() { return readSyncQueue(database_); }
QList<LocalPrintJob> DriftStateExportRepository::loadPrintJobs() { return readPrintJobs(database_); }

// Any failing read ends the merge and the given state is left as it was.
OfflineDatabaseState DriftStateExportRepository::mergeInto(const OfflineDatabaseState& state) {
  TableLists lists = readEveryTable(database_);
  OfflineDatabaseState merged = state;
  merged.products = mergeByLocalId(std::move(lists.products), state.products);
  merged.services = mergeByLocalId(std::move(lists.services), state.services);
  merged.productSerials = mergeByLocalId(std::move(lists.productSerials), state.productSerials);
  merged.customers = mergeByLocalId(std::move(lists.customers), state.customers);
  merged.invoices = mergeByLocalId(std::move(lists.invoices), state.invoices);
  merged.invoiceItems = mergeByLocalId(std::move(lists.invoiceItems), state.invoiceItems);
  merged.payments = mergeByLocalId(std::move(lists.payments), state.payments);
  merged.stockLedger = mergeByLocalId(std::move(lists.stockLedger), state.stockLedger);
  merged.creditLedger = mergeByLocalId(std::move(lists.creditLedger), state.creditLedger);
  merged.expenses = mergeByLocalId(std::move(lists.expenses), state.expenses);
  merged.syncQueue = mergeByLocalId(std::move(lists.syncQueue), state.syncQueue);
  merged.printJobs = mergeByLocalId(std::move(lists.printJobs), state.printJobs);
  return merged;
}
