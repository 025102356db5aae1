#pragma once

#include <QString>

#include <SQLiteCpp/Statement.h>

#include "core/offline/drift/drift_rows.h"
#include "core/offline/drift/sql_value.h"
#include "core/offline/local_records.h"

// The one mapping between the records of the business and the rows of the local
// database. Every column is filled from its record field and read back into the same
// field, so a record written and read again keeps its values (date-times of the typed
// tables keep whole seconds, print-job times whole milliseconds).
//
// The typed tables map through their row structs (toRow/fromRow, and valueSet for a
// whole insert); the three tables used through SQL text (services, serials, print jobs)
// map through positional parameters and the column order of their selects.
namespace drift_mapping {

// Stored names; an unknown name reads as pending, cash, or (credit ledger) no method.
QString syncStatusName(LocalSyncStatus status);
LocalSyncStatus readSyncStatus(const QString& name);
LocalPaymentMethod readPaymentMethod(const QString& name);
std::optional<LocalPaymentMethod> readNullablePaymentMethod(const std::optional<QString>& name);
// Template fields: NULL or empty text is no field; JSON that is not an object gives no
// field; invalid JSON throws its decoding error.
StringMap readStringMap(const std::optional<QString>& text);
// A queue payload: an object as it is, any other JSON an empty object; invalid JSON throws.
Json readJsonMap(const QString& text);

DriftCustomer toRow(const LocalCustomer& record);
DriftProduct toRow(const LocalProduct& record);
DriftProductVariant toRow(const LocalProductVariant& record);
DriftProductBatch toRow(const LocalProductBatch& record);
DriftInvoice toRow(const LocalInvoice& record);
DriftInvoiceItem toRow(const LocalInvoiceItem& record);
DriftPayment toRow(const LocalPayment& record);
DriftStockLedgerEntry toRow(const LocalStockLedgerEntry& record);
DriftCreditLedgerEntry toRow(const LocalCreditLedgerEntry& record);
DriftExpense toRow(const LocalExpense& record);
DriftSyncQueueItem toRow(const LocalSyncQueueItem& record);

LocalCustomer fromRow(const DriftCustomer& row);
LocalProduct fromRow(const DriftProduct& row);
LocalProductVariant fromRow(const DriftProductVariant& row);
LocalProductBatch fromRow(const DriftProductBatch& row);
LocalInvoice fromRow(const DriftInvoice& row);
LocalInvoiceItem fromRow(const DriftInvoiceItem& row);
LocalPayment fromRow(const DriftPayment& row);
LocalStockLedgerEntry fromRow(const DriftStockLedgerEntry& row);
LocalCreditLedgerEntry fromRow(const DriftCreditLedgerEntry& row);
LocalExpense fromRow(const DriftExpense& row);
LocalSyncQueueItem fromRow(const DriftSyncQueueItem& row);
// The same with the payload already read (the row's payload text is not looked at).
LocalSyncQueueItem fromRow(const DriftSyncQueueItem& row, SyncPayload payload);

// A full insert of a typed record: every column present.
template <class Record>
auto valueSet(const Record& record) {
  using Row = decltype(toRow(record));
  return ValueSet<Row>::fromRow(toRow(record));
}

// The record type that a typed row maps back to.
template <class Row>
using RecordOf = decltype(fromRow(std::declval<const Row&>()));

// ---- Tables used through SQL text -------------------------------------------------

// Upserts by local id; their parameters come from the *Params functions, in column order.
extern const char* const serviceUpsertSql;
extern const char* const productSerialUpsertSql;
extern const char* const printJobUpsertSql;

SqlParams serviceParams(const LocalServiceItem& record);
SqlParams productSerialParams(const LocalProductSerial& record);
SqlParams printJobParams(const LocalPrintJob& record);

// Whole-table selects, ordered as the state lists them; rows read by position.
extern const char* const selectServicesSql;
extern const char* const selectProductSerialsSql;
extern const char* const selectPrintJobsSql;

LocalServiceItem readService(const SQLite::Statement& statement);
LocalProductSerial readProductSerial(const SQLite::Statement& statement);
LocalPrintJob readPrintJob(const SQLite::Statement& statement);

}  // namespace drift_mapping
