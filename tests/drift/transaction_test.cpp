/*
 * Checks, against a database in a temporary directory, that writes made in one transaction stay or
 * vanish together and that prepared statements can be reused. A transaction runs a callable: a
 * normal return commits and passes its value back, while an exception undoes the writes and goes
 * on to the caller. The tests provoke failures with repeated keys, missing values or thrown
 * errors, then read the ids back in order to see what survived.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

#include "core/offline/drift/storvella_database.h"
#include "support/temp_data_dir.h"

namespace {

class TransactionTest : public ::testing::Test {
 protected:
  TransactionTest() : db_(StorvellaDatabase::pathIn(dir_.path())) {}

  void addCustomer(const char* id) {
    db_.posCustomers().insert(PosCustomersCompanion()
                                  .set(&DriftCustomer::localId, QString::fromLatin1(id))
                                  .set(&DriftCustomer::name, QStringLiteral("Asha"))
                                  .set(&DriftCustomer::phone, QStringLiteral("98")));
  }
  QStringList customerIds() {
    QStringList ids;
    // Sorted by id, so the expected lists do not depend on insertion order.
    for (const DriftCustomer& row : db_.posCustomers().select({}, {}, "local_id")) ids << row.localId;
    return ids;
  }

  // Must stay above db_: members are built in declaration order, and db_ takes its path from this
  // one.
  TempDataDir dir_;
  StorvellaDatabase db_;
};

TEST_F(TransactionTest, CommitsTogetherOrUndoesEverythingOnFailure) {
  const int result = db_.transaction([&] {
    addCustomer("a");
    addCustomer("b");
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(customerIds(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

  EXPECT_THROW(db_.transaction([&] {
    // This insert succeeds on its own, so the absence of "c" afterwards proves the rollback.
    addCustomer("c");
    addCustomer("a");  // key exists
  }),
               SQLite::Exception);
  EXPECT_EQ(customerIds(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(db_.inTransaction());

  // The connection is usable again after a rollback.
  db_.transaction([&] { addCustomer("d"); });
  EXPECT_EQ(customerIds().size(), 3);
}

TEST_F(TransactionTest, NestedStepIsASavepoint) {
  db_.transaction([&] {
    addCustomer("outer");
    // The error is caught inside the outer callable, so only the inner savepoint is undone and the
    // outer transaction goes on.
    EXPECT_THROW(db_.transaction([&] {
      addCustomer("inner");
      throw std::runtime_error("step failed");
    }),
                 std::runtime_error);
    db_.transaction([&] { addCustomer("kept"); });
  });
  EXPECT_EQ(customerIds(), QStringList({QStringLiteral("kept"), QStringLiteral("outer")}));

  // A failure that leaves the outer block undoes its committed nested steps too.
  EXPECT_THROW(db_.transaction([&] {
    db_.transaction([&] { addCustomer("nested"); });
    throw std::runtime_error("action failed");
  }),
               std::runtime_error);
  EXPECT_EQ(customerIds().size(), 2);
}

TEST_F(TransactionTest, BatchInsertIsAllOrNothing) {
  const auto row = [](const char* id) {
    return PosCustomersCompanion()
        .set(&DriftCustomer::localId, QString::fromLatin1(id))
        .set(&DriftCustomer::name, QStringLiteral("N"))
        .set(&DriftCustomer::phone, QStringLiteral("1"));
  };
  // The third row repeats the key "a", so the two good rows before it must go as well.
  EXPECT_THROW(db_.posCustomers().insertAll({row("a"), row("b"), row("a")}), SQLite::Exception);
  EXPECT_TRUE(customerIds().isEmpty());
  PosCustomersCompanion incomplete = row("z");
  incomplete.unset(&DriftCustomer::phone);
  EXPECT_THROW(db_.posCustomers().insertAll({row("y"), incomplete}), InvalidDataError);
  EXPECT_TRUE(customerIds().isEmpty());
  db_.posCustomers().insertAll({row("a"), row("b")});
  EXPECT_EQ(customerIds().size(), 2);
}

TEST_F(TransactionTest, StatementsArePreparedOnceAndReusedClean) {
  const std::string sql = "SELECT count(*) FROM pos_customers WHERE phone = ?";
  const SQLite::Statement* first = nullptr;
  {
    auto lease = db_.prepare(sql);
    // Kept only to compare addresses; the lease ends with this block, which frees the statement
    // for the next prepare.
    first = &*lease;
  }
  {
    auto lease = db_.prepare(sql);
    EXPECT_EQ(&*lease, first) << "the same text reuses the prepared statement";
  }
  addCustomer("a");
  EXPECT_EQ(std::get<qint64>(db_.queryValue(sql, {QStringLiteral("98")})), 1);
  EXPECT_EQ(std::get<qint64>(db_.queryValue(sql, {QStringLiteral("00")})), 0);

  // Running a text while its own rows are being read gets a statement of its own.
  addCustomer("b");
  const std::string all = "SELECT local_id FROM pos_customers ORDER BY local_id";
  QStringList pairs;
  db_.query(all, {}, [&](const SQLite::Statement& outer) {
    // Both loops run the same text, so sharing one statement would disturb the outer row position;
    // rows a and b give four pairs.
    db_.query(all, {}, [&](const SQLite::Statement& inner) {
      pairs << readSqlText(outer.getColumn(0)) + readSqlText(inner.getColumn(0));
    });
  });
  EXPECT_EQ(pairs, QStringList({"aa", "ab", "ba", "bb"}));
}

}  // namespace
