#include "core/offline/drift/drift_inventory_read_repository.h"

#include <QHash>

#include "core/offline/drift/storvella_database.h"
#include "core/values/json.h"

namespace {

constexpr const char* stockListSql =
    "SELECT local_id, name, category, hsn_code, description, sku, unit, sale_price, purchase_price, "
    "gst_rate, current_stock, low_stock_alert, barcode, image_path, template_fields_json, sync_status "
    "FROM pos_products ORDER BY name, local_id";

constexpr const char* stockLedgerSql =
    "SELECT change_type, quantity_change, sync_status, created_at FROM pos_stock_ledger "
    "WHERE product_local_id = ? ORDER BY created_at DESC, local_id DESC LIMIT ?";

std::optional<QString> optionalText(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  return readSqlText(column);
}

// Most products carry no template fields; their "{}" needs no JSON parser.
StringMap templateFieldsOf(const SQLite::Column& column) {
  if (column.isNull()) return {};
  const char* text = column.getText();
  if (text[0] == '\0' || (text[0] == '{' && text[1] == '}' && text[2] == '\0')) return {};
  // Never written by this system; an unreadable text shows as no fields rather than
  // hiding the whole list.
  const std::optional<Json> parsed = json::parse(readSqlText(column));
  return parsed ? json::readStringMap(*parsed) : StringMap();
}

// Categories and units repeat across a catalogue: one shared text per distinct value
// spares a conversion and an allocation for nearly every row.
class SharedTexts {
 public:
  QString operator()(const SQLite::Column& column) {
    const QByteArray bytes = QByteArray::fromRawData(column.getText(), column.getBytes());
    const auto found = texts_.constFind(bytes);
    if (found != texts_.constEnd()) return *found;
    QString text = QString::fromUtf8(bytes);
    texts_.insert(QByteArray(bytes.constData(), bytes.size()), text);
    return text;
  }

 private:
  QHash<QByteArray, QString> texts_;
};

StockListItem stockListItemOf(const SQLite::Statement& row, SharedTexts& shared) {
  StockListItem item;
  item.id = readSqlText(row.getColumn(0));
  item.name = readSqlText(row.getColumn(1));
  item.category = shared(row.getColumn(2));
  item.hsnCode = optionalText(row.getColumn(3));
  item.description = optionalText(row.getColumn(4));
  item.sku = optionalText(row.getColumn(5));
  item.unit = shared(row.getColumn(6));
  item.salePrice = row.getColumn(7).getDouble();
  item.purchasePrice = row.getColumn(8).getDouble();
  item.gstRate = row.getColumn(9).getDouble();
  item.currentStock = row.getColumn(10).getDouble();
  item.minimumStock = row.getColumn(11).getDouble();
  item.barcode = optionalText(row.getColumn(12));
  item.imagePath = optionalText(row.getColumn(13));
  item.templateFields = templateFieldsOf(row.getColumn(14));
  return item;
}

}  // namespace

QList<StockListItem> DriftInventoryReadRepository::searchStockItems() {
  QList<StockListItem> items;
  items.reserve(std::get<qint64>(database_.queryValue("SELECT count(*) FROM pos_products")));
  SharedTexts shared;
  database_.query(stockListSql, {},
                  [&](const SQLite::Statement& row) { items.append(stockListItemOf(row, shared)); });
  return items;
}

QList<StockLedgerRow> DriftInventoryReadRepository::loadStockLedger(const QString& productLocalId) {
  QList<StockLedgerRow> rows;
  database_.query(stockLedgerSql, {productLocalId, qint64{stockLedgerLimit}},
                  [&](const SQLite::Statement& row) {
                    rows.append({readSqlText(row.getColumn(0)), row.getColumn(1).getDouble(),
                                 DateTime::fromSeconds(row.getColumn(3).getInt64())});
                  });
  return rows;
}
