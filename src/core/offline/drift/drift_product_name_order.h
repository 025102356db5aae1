#pragma once

#include <QList>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class DriftConnection;

// Where a product stands among all products ordered by name, then local id (text
// compared byte by byte, as the table's columns compare): the number of products
// before it. A sale needs it for every sold product, and counting it over the name index
// walks every earlier name (milliseconds on a large catalogue).
//
// The connection keeps the order in memory: a sorted copy of every (name, local id)
// taken at one moment, plus the product writes made on this connection since then,
// which temporary triggers on pos_products log in a table of the connection's temporary
// database. That log is rolled back with the transaction (or savepoint) that wrote it,
// so inside a transaction the place is the copy's plus the logged writes; outside one,
// the logged writes are committed and are moved into the copy. A commit by another
// connection (data_version moves) makes the next call copy the table afresh.
//
// Several objects may serve one connection: the copy that moved the log last marks the
// log as its own, and any other copy is taken again before it is trusted.
class DriftProductNameOrder {
 public:
  // The plain statement whose answer `position` gives.
  static constexpr const char* countingSql =
      "SELECT (SELECT count(*) FROM pos_products WHERE name < ?1) "
      "+ (SELECT count(*) FROM pos_products WHERE name = ?1 AND local_id < ?2)";

  explicit DriftProductNameOrder(DriftConnection& connection);

  qint64 position(const QString& name, const QString& localId);
  // The places of several (name, local id) pairs, the copy checked once for all of them.
  QList<qint64> positions(const QList<std::pair<QString, QString>>& namesAndIds);

 private:
  using Key = std::pair<std::string, std::string>;  // UTF-8 name, local id

  bool install();
  bool currentOutsideTransaction();
  bool currentInsideTransaction();
  void takeCopy();
  bool moveLogIntoCopy();
  qint64 copyPosition(const Key& key) const;
  qint64 loggedBefore(const QString& name, const QString& localId);
  qint64 counted(const QString& name, const QString& localId);

  DriftConnection& connection_;
  std::vector<Key> keys_;
  bool haveCopy_ = false;
  qint64 dataVersion_ = 0;
  // The temporary schema's version when the log and its triggers were last found whole.
  qint64 checkedSchemaVersion_ = -1;
  qint64 owner_;
};
