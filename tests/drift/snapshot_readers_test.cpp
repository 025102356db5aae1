/*
 * Checks SnapshotReaders, a group of extra read connections on one file that share out tasks. A
 * caller inside a read transaction takes a fingerprint of the sales, and agreeWith() tells whether
 * the readers see that same state; the tests put commits of a separate connection in between to
 * make the two differ. They also check that run() does each task once, passes an error on to the
 * caller and refuses writes.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/offline/drift/drift_change_counts.h"
#include "core/offline/drift/drift_record_mapping.h"
#include "core/offline/drift/snapshot_readers.h"
#include "core/offline/drift/storvella_database.h"
#include "support/temp_data_dir.h"

namespace {

class SnapshotReadersTest : public ::testing::Test {
 protected:
  SnapshotReadersTest() : db_(StorvellaDatabase::pathIn(dir_.path())) {
    // The customer goes in first because the invoices refer to it by foreign key.
    db_.posCustomers().insert(drift_mapping::valueSet(LocalCustomer{.localId = "cust-1", .name = "Asha"}));
    for (const char* id : {"inv-1", "inv-2"})
      db_.executeUpdate(insertSale, {QString(id), QString("INV-") + id});
  }
  static constexpr const char* insertSale =
      "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
      "discount_amount, total_amount, payment_method, payment_status, sync_status, created_at) "
      "VALUES (?, ?, 'cust-1', 10, 0, 0, 10, 'cash', 'paid', 'pending', 0)";
  QString path() const { return StorvellaDatabase::pathIn(dir_.path()); }
  // Another program's write, committed at once.
  void elsewhere(const char* sql) {
    SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec(sql);
  }

  TempDataDir dir_;
  StorvellaDatabase db_;
};

// Readers are used only when they see what the caller's transaction sees: a commit that
// fell between the caller's first read and theirs, of any kind, tells them apart.
TEST_F(SnapshotReadersTest, AgreeOnlyWithTheSnapshotTheCallerSees) {
  // The cases build on each other: the third removes the sale the first added. The amendment
  // leaves the number of rows at 3, so a fingerprint that only counted rows would miss it.
  const struct {
    const char* step;
    const char* sql;
  } commits[] = {
      {"sale added",
       "INSERT INTO pos_invoices (local_id, invoice_number, customer_local_id, subtotal, gst_amount, "
       "discount_amount, total_amount, payment_method, payment_status, sync_status, created_at) "
       "VALUES ('inv-3', 'INV-3', 'cust-1', 5, 0, 0, 5, 'cash', 'paid', 'pending', 0)"},
      {"sale amended", "UPDATE pos_invoices SET total_amount = 11 WHERE local_id = 'inv-1'"},
      {"newest sale removed", "DELETE FROM pos_invoices WHERE local_id = 'inv-3'"},
  };
  for (const auto& commit : commits) {
    SCOPED_TRACE(commit.step);
    db_.readTransaction([&] {
      // The transaction's first read, which fixes the snapshot: db_ keeps seeing this state even
      // after the commit below.
      const std::string seen = drift_change_counts::salesFingerprint(db_);
      {
        SnapshotReaders readers(path(), 3, &drift_change_counts::salesFingerprint);
        EXPECT_EQ(readers.size(), 3);
        EXPECT_TRUE(readers.agreeWith(seen));
      }
      elsewhere(commit.sql);
      // Opened after the commit, so these readers see the new state while the caller is still on
      // the old one.
      SnapshotReaders readers(path(), 3, &drift_change_counts::salesFingerprint);
      EXPECT_FALSE(readers.agreeWith(seen));
    });
    // Once the caller reads afresh they agree again.
    db_.readTransaction([&] {
      SnapshotReaders readers(path(), 2, &drift_change_counts::salesFingerprint);
      EXPECT_TRUE(readers.agreeWith(drift_change_counts::salesFingerprint(db_)));
    });
  }
}

TEST_F(SnapshotReadersTest, RunsEveryTaskOnceAndPassesTheFirstErrorOn) {
  SnapshotReaders readers(path(), 3, &drift_change_counts::salesFingerprint);
  // One counter per task, atomic because tasks may run at the same time on different readers.
  std::vector<std::atomic<int>> runs(50);
  readers.run(50, [&](StorvellaDatabase& reader, int task) {
    EXPECT_EQ(reader.queryValue("SELECT count(*) FROM pos_invoices"), SqlValue(qint64{2}));
    ++runs[size_t(task)];
  });
  for (const auto& count : runs) EXPECT_EQ(count, 1);

  EXPECT_THROW(readers.run(50,
                           [&](StorvellaDatabase& reader, int task) {
                             // One task out of 50 fails; its exception has to come out of run() in
                             // the calling thread, where EXPECT_THROW can see it.
                             if (task == 7) throw std::runtime_error("task 7");
                             reader.queryValue("SELECT 1");
                           }),
               std::runtime_error);
  // Readers are read-only.
  EXPECT_ANY_THROW(
      readers.run(1, [](StorvellaDatabase& reader, int) { reader.execute("DELETE FROM pos_invoices"); }));
}

}  // namespace
