#include <gtest/gtest.h>

#include <functional>

#include "core/offline/drift/drift_cache_warmup.h"
#include "core/offline/drift/drift_customer_read_repository.h"
#include "core/offline/drift/drift_sync_queue_rows.h"
#include "core/offline/drift/work_slice.h"
#include "report_business.h"

namespace {

// Slices of two rows, so even the small business warms in many steps.
bool step(DriftCacheWarmup& warmup) {
  WorkSlice slice(std::chrono::hours(1), 2);
  return warmup.step(slice);
}

// Runs the warm-up to its end; returns the number of steps it took.
int finish(DriftCacheWarmup& warmup) {
  int steps = 1;
  while (step(warmup)) {
    if (++steps > 10'000) {
      ADD_FAILURE() << "the warm-up never ends";
      break;
    }
  }
  return steps;
}

// The report cache, the purchase totals and the credit dates built for the file as it is
// now, so the next read of each rebuilds nothing.
void expectCachesCurrent(StorvellaDatabase& db) {
  const SqlValue version = db.queryValue("PRAGMA data_version");
  EXPECT_EQ(db.queryValue("SELECT data_version FROM temp.sv_report_state WHERE stale = 0"), version);
  EXPECT_EQ(db.queryValue("SELECT data_version FROM temp.sv_customer_purchases_state"), version);
  EXPECT_EQ(db.queryValue("SELECT data_version FROM temp.sv_customer_credit_state"), version);
  for (FoldedSearchIndex* index : {&db.productSearchIndex(), &db.serviceSearchIndex()}) {
    EXPECT_EQ(index->dataVersion(), std::get<qint64>(version));
  }
  EXPECT_EQ(db.queryValue("SELECT count(*) FROM temp.sv_search_stale_products"), SqlValue(qint64{0}));
}

QStringList serviceSearchStatement(StorvellaDatabase& db, const QString& q) {
  QStringList ids;
  db.query(
      "SELECT local_id FROM pos_services WHERE ? = '' OR lower(name) LIKE '%' || ? || '%' "
      "OR lower(category) LIKE '%' || ? || '%' ORDER BY name, local_id LIMIT 20",
      {q, q, q}, [&](const SQLite::Statement& row) { ids << readSqlText(row.getColumn(0)); });
  return ids;
}

// The ids the billing searches' statements give for `q`, on `db`.
QStringList productSearchStatement(StorvellaDatabase& db, const QString& q) {
  const QString pattern = "%" + q + "%";
  QStringList ids;
  db.query(
      "SELECT local_id FROM pos_products WHERE ? = '' OR lower(name) LIKE ? OR lower(category) LIKE ? "
      "OR lower(unit) LIKE ? OR lower(coalesce(template_fields_json, '')) LIKE ? ORDER BY name, local_id "
      "LIMIT 20",
      {q, pattern, pattern, pattern, pattern},
      [&](const SQLite::Statement& row) { ids << readSqlText(row.getColumn(0)); });
  return ids;
}

LocalSyncQueueItem queued(const QString& id) {
  return {id, "create_invoice", "device-7-" + id, Json::object(), LocalSyncStatus::pending, at(3, 1)};
}

struct WarmingBusiness : ReportBusiness {
  DriftCacheWarmup& warmup = world.core.cacheWarmup;

  WarmingBusiness() {
    state.syncQueue = {queued("sync-1"), queued("sync-2")};
    save();
  }

  // Every figure the caches feed against a connection that never built them.
  void expectAsFresh(const char* step) {
    ReportBusiness::expectAsFresh(step);
    StorvellaDatabase fresh(StorvellaDatabase::pathIn(world.dir.path()));
    DriftCustomerReadRepository freshReads(fresh, world.clock);
    EXPECT_EQ(world.repository.searchCustomerCredits(), freshReads.searchCustomerCredits()) << step;
    EXPECT_EQ(drift_sync_queue::pendingCount(world.database), drift_sync_queue::pendingCount(fresh)) << step;
    for (const QString q : {"", "a", "re", "%", "r_p", "zz"}) {
      QStringList found;
      for (const BillingCatalogItem& item : world.billingRead.searchProductCatalogItems(q)) found << item.id;
      EXPECT_EQ(found, productSearchStatement(fresh, q)) << step << ", query " << q.toStdString();
      found.clear();
      for (const BillingCatalogItem& item : world.services.searchServiceCatalogItems(q)) found << item.id;
      EXPECT_EQ(found, serviceSearchStatement(fresh, q)) << step << ", query " << q.toStdString();
    }
  }
};

// A commit by another connection that changes sales rows: every cache of this one must be
// built again (rows it only adds are followed without a build).
void commitElsewhere(
    WarmingBusiness& b,
    const char* sql = "UPDATE pos_invoices SET total_amount = total_amount WHERE rowid = 1") {
  SQLite::Database other(StorvellaDatabase::pathIn(b.world.dir.path()).toStdString(), SQLite::OPEN_READWRITE);
  other.exec(sql);
}

// The warm-up started again from the beginning and run for `slices` slices; false when
// it ended sooner (writes before may have left fewer rows to read).
bool warmPartly(WarmingBusiness& b, int slices) {
  commitElsewhere(b);
  for (int n = 0; n < slices; ++n) {
    if (!step(b.warmup)) return false;
  }
  return true;
}

struct Write {
  const char* name;
  // The n-th write of its kind (n counts from 1; each differs from the one before).
  std::function<void(WarmingBusiness&, int n)> apply;
  // Takes back what the n-th write added, so every round warms as many rows.
  std::function<void(WarmingBusiness&, int n)> undo = nullptr;
};

void PrintTo(const Write& write, std::ostream* out) { *out << write.name; }

QString numbered(const char* prefix, int n) { return prefix + QString::number(n); }

void deleteSale(WarmingBusiness& b, const QString& id) {
  b.run("DELETE FROM pos_payments WHERE invoice_local_id = ?", {id});
  b.run("DELETE FROM pos_invoices WHERE local_id = ?", {id});  // its lines go with it
}

// What a counter may write while its caches warm.
const Write writes[] = {
    {"sale",
     [](WarmingBusiness& b, int n) {
       const QString id = numbered("inv-w", n);
       b.sell(id, 12.5, LocalPaymentMethod::credit, at(3, 20, 10).addSeconds(n),
              {lineOf(id + "-1", id, "prod-1", "Apple", 1, 12.5),
               lineOf(id + "-2", id, numbered("svc-w", n), "Wrap", 2, 3.25)});
       drift_sync_queue::upsert(b.world.database, queued(numbered("sync-w", n)));
     },
     [](WarmingBusiness& b, int n) {
       deleteSale(b, numbered("inv-w", n));
       b.run("DELETE FROM pos_sync_queue WHERE local_id = ?", {numbered("sync-w", n)});
     }},
    {"sale in a second that has one, sorting before it",
     [](WarmingBusiness& b, int n) {
       const QString id = numbered("inv-a", n);
       b.sell(id, 5.5, LocalPaymentMethod::cash, at(3, 15, 10),
              {lineOf(id + "-1", id, "prod-2", "Bread", 1, 5.5)});
     },
     [](WarmingBusiness& b, int n) { deleteSale(b, numbered("inv-a", n)); }},
    {"invoice amended and moved",
     [](WarmingBusiness& b, int n) {
       b.run("UPDATE pos_invoices SET total_amount = ?, payment_method = ? WHERE local_id = 'inv-b'",
             {90.25 + n, QString(n % 2 ? "credit" : "cash")});
       b.run("UPDATE pos_invoices SET created_at = ? WHERE local_id = 'inv-before'",
             {at(3, 12).secondsSinceEpoch() + n});
     }},
    {"invoice deleted with its lines, then sold again",
     [](WarmingBusiness& b, int n) {
       if (n % 2 == 1) {
         b.run("DELETE FROM pos_payments WHERE invoice_local_id = 'inv-c'");
         b.run("DELETE FROM pos_invoices WHERE local_id = 'inv-c'");
       } else {
         b.sell("inv-c", 50, LocalPaymentMethod::upi, at(4, 1, 9),
                {lineOf("item-5", "inv-c", "prod-1", "Apple", 1, 50)});
       }
     }},
    {"line changed, deleted and written again",
     [](WarmingBusiness& b, int n) {
       b.run("UPDATE pos_invoice_items SET quantity = ?, total_price = ? WHERE local_id = 'item-1'",
             {n + 2.0, 120.5 + n});
       if (n % 2 == 1) {
         b.run("DELETE FROM pos_invoice_items WHERE local_id = 'item-4'");
       } else {
         b.world.database.posInvoiceItems().insert(
             drift_mapping::valueSet(lineOf("item-4", "inv-b", "svc-1", "Repair", 1, 50)));
       }
     }},
    {"payment amended",
     [](WarmingBusiness& b, int n) {
       b.run("UPDATE pos_payments SET amount = ?, created_at = ? WHERE local_id = 'pay-x'",
             {30.5 + n, at(2, 1).secondsSinceEpoch() + n});
     }},
    {"products repriced, added and deleted",
     [](WarmingBusiness& b, int n) {
       b.run("UPDATE pos_products SET purchase_price = ? WHERE local_id = 'prod-1'", {12.5 + n});
       if (n % 2 == 1) {
         b.world.database.posProducts().insert(drift_mapping::valueSet(LocalProduct{
             .localId = "svc-1", .name = "Repair kit", .unit = "piece", .purchasePrice = 7.5 + n}));
       } else {
         b.run("DELETE FROM pos_products WHERE local_id = 'svc-1'");
       }
     }},
    {"sale rolled back",
     [](WarmingBusiness& b, int n) {
       EXPECT_THROW(b.world.database.transaction([&] {
         b.sell(numbered("inv-r", n), 500, LocalPaymentMethod::credit, at(3, 25),
                {lineOf(numbered("item-r", n), numbered("inv-r", n), "svc-9", "Gift", 1, 500)});
         b.run("DELETE FROM pos_invoice_items WHERE local_id = 'item-2'");
         throw std::runtime_error("refused");
       }),
                    std::runtime_error);
     }},
    {"report read in a transaction that is rolled back",
     [](WarmingBusiness& b, int) {
       EXPECT_THROW(b.world.database.transaction([&] {
         b.report(std::nullopt, std::nullopt);
         b.world.customerReads.searchCustomerCredits();
         throw std::runtime_error("refused");
       }),
                    std::runtime_error);
     }},
    {"commit by another connection",
     [](WarmingBusiness& b, int n) {
       const std::string total = std::to_string(125 + n);
       commitElsewhere(b, ("UPDATE pos_invoices SET total_amount = " + total +
                           " WHERE local_id = 'inv-a'; "
                           "UPDATE pos_invoice_items SET total_price = " +
                           total +
                           " WHERE local_id = 'item-2'; "
                           "UPDATE pos_payments SET amount = " +
                           total +
                           " WHERE local_id = 'pay-a'; "
                           "UPDATE pos_sync_queue SET status = CASE status WHEN 'pending' THEN 'synced' ELSE "
                           "'pending' END WHERE local_id = 'sync-1'")
                              .c_str());
     }},
};

class CacheWarmupWriteTest : public ::testing::TestWithParam<Write> {};

// The write lands after each slice in turn (and once after the warm-up ended); the
// warm-up then runs to its end, and every cache must be current and show what a
// connection that never warmed shows. Each round starts the warm-up again through a
// commit by another connection.
TEST_P(CacheWarmupWriteTest, AWriteBetweenAnyTwoSlicesLeavesTheCachesAsFresh) {
  WarmingBusiness b;
  finish(b.warmup);
  // Rounds start after another connection's commit, which the search indexes follow in
  // one step: count the slices of such a round.
  commitElsewhere(b);
  const int undisturbed = finish(b.warmup);
  // Each cache is built over several slices, or the writes below would fall between none.
  ASSERT_GE(undisturbed, 15);
  for (int before = 1; before <= undisturbed; ++before) {
    SCOPED_TRACE("write after slice " + std::to_string(before));
    warmPartly(b, before - 1);
    step(b.warmup);
    GetParam().apply(b, before);
    finish(b.warmup);
    expectCachesCurrent(b.world.database);
    b.expectAsFresh(GetParam().name);
    if (GetParam().undo) GetParam().undo(b, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, CacheWarmupWriteTest, ::testing::ValuesIn(writes),
                         [](const ::testing::TestParamInfo<Write>& info) {
                           return "W" + std::to_string(info.index);
                         });

// A report, a search or the credit list read before the warm-up ends builds what it needs itself,
// and the warm-up then finds the caches current instead of finishing its own build.
TEST(CacheWarmupTest, ReadsBeforeTheEndAreCorrectAndEndTheWarmUp) {
  WarmingBusiness b;
  finish(b.warmup);
  commitElsewhere(b);
  const int undisturbed = finish(b.warmup);
  for (int before = 1; before < undisturbed; ++before) {
    SCOPED_TRACE("read after slice " + std::to_string(before));
    ASSERT_TRUE(warmPartly(b, before));
    b.expectAsFresh("read while warming");
    EXPECT_FALSE(step(b.warmup));
    expectCachesCurrent(b.world.database);
  }
}

// Invoices stored out of time order, several in one second, each slice reading a few:
// the cache keeps them by second and local id, as a fresh connection orders them.
TEST(CacheWarmupTest, InvoicesStoredOutOfTimeOrder) {
  WarmingBusiness b;
  std::reverse(b.state.invoices.begin(), b.state.invoices.end());
  for (const char* id : {"inv-b2", "inv-a9", "inv-b0"}) {
    b.state.invoices.append(invoiceOf(id, "cust-2", 12.25, LocalPaymentMethod::upi, at(3, 15, 10)));
    b.state.invoiceItems.append(lineOf(QString(id) + "-line", id, "prod-1", "Apple", 1, 12.25));
  }
  b.state.invoices.append(invoiceOf("inv-first", "cust-2", 3, LocalPaymentMethod::cash, at(1, 2)));
  b.save();
  finish(b.warmup);
  expectCachesCurrent(b.world.database);
  b.expectAsFresh("out of order");
  EXPECT_EQ(b.report(b.start, b.end).recentInvoices.at(1).invoiceNumber, "INV-inv-b2");
}

// A busy counter sells between every two slices: the warm-up still ends, with every cache
// current and every figure as fresh. (Slices of five rows: a sale adds rows to read to
// the caches that read up to the newest invoice.)
TEST(CacheWarmupTest, EndsWhileTheCounterSellsBetweenEverySlice) {
  WarmingBusiness b;
  finish(b.warmup);
  commitElsewhere(b);
  const int undisturbed = finish(b.warmup);
  commitElsewhere(b);
  int steps = 0;
  for (bool more = true; more && steps <= 10 * undisturbed; ++steps) {
    WorkSlice slice(std::chrono::hours(1), 5);
    more = b.warmup.step(slice);
    writes[0].apply(b, steps + 1);
  }
  EXPECT_LE(steps, 10 * undisturbed) << "the warm-up never ends";
  finish(b.warmup);
  expectCachesCurrent(b.world.database);
  b.expectAsFresh("sales between every slice");
}

TEST(CacheWarmupTest, RefusesToStepInsideATransaction) {
  WarmingBusiness b;
  EXPECT_THROW(b.world.database.transaction([&] { step(b.warmup); }), std::logic_error);
  finish(b.warmup);
  expectCachesCurrent(b.world.database);
}

}  // namespace
