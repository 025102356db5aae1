#pragma once

class StorvellaDatabase;

// The dashboard's sales figures read, for any date range, the invoices, payments and
// invoice lines of that range, and the tables have no index on creation time. So the
// connection keeps in its temporary database (never in the file):
//   temp.sv_report_invoices  (created_at, local_id) -> total_amount, credit (1 or 0)
//   temp.sv_report_payments  (created_at, local_id) -> amount
//   temp.sv_report_items     key -> item_local_id, item_name, the all-time quantity and
//                            amount, and the product's purchase price (0 for no product);
//                            keys follow the first line of each (id, name)
//   temp.sv_report_lines     (invoice created_at, line rowid) -> item key, quantity, amount
// Temporary triggers on the main tables keep them as lines and invoices are added and
// amended and as products are added, removed or repriced, and a transaction's rollback
// takes their changes back with it. Deleting or re-keying lines, invoices or payments
// marks the whole cache stale; so does a commit by another connection (data_version
// moves). A stale cache is rebuilt at the next refresh.
namespace drift_report_cache {

// Makes the tables current. Run inside the transaction that then reads them.
void refresh(StorvellaDatabase& database);

}  // namespace drift_report_cache
