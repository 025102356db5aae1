#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "core/offline/drift/drift_product_name_order.h"
#include "core/offline/drift/storvella_database.h"
#include "support/temp_data_dir.h"

namespace {

// The kept order against the counting statement, after random product writes from this
// connection (committed, rolled back, undone to a savepoint) and from another one.
class ProductNameOrderTest : public ::testing::Test {
 protected:
  TempDataDir dir;
  StorvellaDatabase database{StorvellaDatabase::pathIn(dir.path())};
  StorvellaDatabase other{StorvellaDatabase::pathIn(dir.path())};
  // Two objects on one connection: each must notice what the other moved.
  DriftProductNameOrder order{database};
  DriftProductNameOrder secondOrder{database};
  std::mt19937 random{20260301};
  qint64 nextId = 0;

  // Equal texts, case and accent neighbours, a trailing space, combining marks against
  // the composed letter, scripts whose bytes sort apart from their letters, an empty
  // name and a name with a character outside the basic plane.
  const QStringList names{"Rice",     "rice", "Rice ",       "Ríce", "Ri\u0301ce", "चावल",    "चाय पत्ती",
                          "Zucchini", "",     "🍚 Rice bowl", "ﬁsh",  "fish",       "Ärger",   "Ω ohm",
                          "a",        "ab",   "Dal",         "Dal",  "Dal 1kg",    "Dal 10kg"};

  QString pick(const QStringList& list) {
    return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
  }
  int roll(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(random); }

  QList<std::pair<QString, QString>> rows(StorvellaDatabase& db) {
    QList<std::pair<QString, QString>> found;
    db.query("SELECT name, local_id FROM pos_products", {}, [&](const SQLite::Statement& row) {
      found.append({QString::fromStdString(row.getColumn(0).getString()),
                    QString::fromStdString(row.getColumn(1).getString())});
    });
    return found;
  }
  void add(StorvellaDatabase& db) {
    // Ids in an order of their own, so equal names are told apart by id, not by insert order.
    const QString id = QStringLiteral("prod-%1").arg(roll(1000) * 1000 + nextId++);
    db.executeUpdate(
        "INSERT INTO pos_products (local_id, name, category, unit, purchase_price, sale_price) "
        "VALUES (?, ?, 'General', 'piece', 1, 2)",
        {id, pick(names)});
  }
  void write(StorvellaDatabase& db) {
    const QList<std::pair<QString, QString>> present = rows(db);
    const int kind = present.isEmpty() ? 0 : roll(5);
    if (kind <= 1) return add(db);
    const QString id = present[roll(static_cast<int>(present.size()))].second;
    if (kind == 2) {
      db.executeUpdate("DELETE FROM pos_products WHERE local_id = ?", {id});
    } else if (kind == 3) {
      db.executeUpdate("UPDATE pos_products SET name = ? WHERE local_id = ?", {pick(names), id});
    } else {
      // A sale's write: every column again, the name unchanged.
      db.executeUpdate(
          "UPDATE pos_products SET name = name, current_stock = current_stock - 1 WHERE local_id = ?", {id});
    }
  }
  // Every product, and names and ids that are not in the table, placed as counted. Now
  // and then the second object answers too, and the first one after it again.
  void expectCounted(const char* when) {
    QList<std::pair<QString, QString>> probes = rows(database);
    probes.append({pick(names), QStringLiteral("prod-%1").arg(roll(1'000'000))});
    probes.append({pick(names), QString()});
    const bool handOver = roll(8) == 0;
    for (DriftProductNameOrder* asked :
         {&order, handOver ? &secondOrder : nullptr, handOver ? &order : nullptr}) {
      if (asked == nullptr) continue;
      for (const auto& [name, id] : probes) {
        const qint64 counted =
            std::get<qint64>(database.queryValue(DriftProductNameOrder::countingSql, {name, id}));
        ASSERT_EQ(asked->position(name, id), counted)
            << when << (asked == &secondOrder ? " (second object): " : ": ") << name.toStdString() << " / "
            << id.toStdString();
      }
    }
  }
};

TEST_F(ProductNameOrderTest, PlacesMatchTheCountAfterEveryKindOfWrite) {
  for (int i = 0; i < 30; ++i) add(database);
  expectCounted("start");
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    switch (roll(12)) {
      case 0:
      case 1:
      case 2:
        for (int n = roll(4); n >= 0; --n) write(database);
        expectCounted("committed writes");
        break;
      case 3:
      case 4:
        for (int n = roll(3); n >= 0; --n) write(other);
        expectCounted("another connection's commit");
        break;
      case 5:
      case 6:
      case 7: {
        const bool commit = roll(2) == 0;
        try {
          database.transaction([&] {
            for (int n = roll(4); n >= 0; --n) write(database);
            expectCounted("inside a transaction");
            if (!commit) throw std::runtime_error("undo");
          });
        } catch (const std::runtime_error&) {
        }
        expectCounted(commit ? "after a commit" : "after a rollback");
        break;
      }
      case 8:
      case 9:
      case 10:
        database.transaction([&] {
          write(database);
          try {
            database.transaction([&] {
              for (int n = roll(3); n >= 0; --n) write(database);
              expectCounted("inside a savepoint");
              throw std::runtime_error("undo the step");
            });
          } catch (const std::runtime_error&) {
          }
          expectCounted("after the savepoint was undone");
        });
        expectCounted("after the outer commit");
        break;
      default:
        // Many writes at once: the order is taken afresh rather than moved write by write.
        database.transaction([&] {
          for (int n = 0; n < 300; ++n) add(database);
        });
        expectCounted("after a bulk import");
        database.executeUpdate(
            "DELETE FROM pos_products WHERE rowid NOT IN (SELECT rowid FROM pos_products ORDER BY (rowid * "
            "7919) % 1009 LIMIT 40)");
        expectCounted("after a bulk delete");
        // Temporary objects can go (a dropped trigger here): the next lookup notices.
        database.execute("DROP TRIGGER temp.sv_product_order_insert");
        add(database);
        expectCounted("after the log lost a trigger");
        break;
    }
  }
}

}  // namespace
