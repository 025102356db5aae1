// The credit screen's list of customers with what each owes, beside the plain statement
// that gives the same list; and a sale while the list is open.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "realistic_business.h"

namespace {

void BM_Realistic_CreditList(benchmark::State& state, CallMoment moment) {
  qsizetype rows = 0;
  measureAt(state, moment,
            [&](RealisticCounter& counter) { rows = counter.repository().searchCustomerCredits().size(); });
  state.counters["rows"] = double(rows);
}
BENCHMARK_CAPTURE(BM_Realistic_CreditList, first_of_session, CallMoment::firstOfSession)
    ->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CreditList, warm, CallMoment::warm)->Apply(realisticTiming);
BENCHMARK_CAPTURE(BM_Realistic_CreditList, after_another_commit, CallMoment::afterAnotherCommit)
    ->Apply(realisticTiming);

// The bare baseline: the whole list as one plain statement (grouped invoice totals, and
// each owing customer's oldest unsettled credit by a running sum over its entries, newest
// first), on a plain connection, every row stepped through.
void BM_Realistic_Bare_CreditListStatement(benchmark::State& state) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  SQLite::Database db(business->databasePath().toStdString(), SQLite::OPEN_READONLY);
  qint64 rows = 0;
  for (auto _ : state) {
    SQLite::Statement list(
        db,
        "SELECT c.local_id, c.name, c.phone, c.email, c.address, c.city, c.pincode, c.gst_number, "
        "c.outstanding_balance, coalesce(inv.total_purchases, 0), inv.last_purchase_at, "
        "credit.oldest_credit_at "
        "FROM pos_customers c "
        "LEFT JOIN (SELECT customer_local_id, sum(total_amount) AS total_purchases, max(created_at) AS "
        "last_purchase_at FROM pos_invoices GROUP BY customer_local_id) inv ON inv.customer_local_id = "
        "c.local_id "
        "LEFT JOIN (SELECT e.customer_local_id, min(e.created_at) AS oldest_credit_at FROM "
        "(SELECT customer_local_id, amount, created_at, sum(amount) OVER (PARTITION BY customer_local_id "
        "ORDER BY created_at DESC ROWS UNBOUNDED PRECEDING) AS covered FROM pos_credit_ledger "
        "WHERE type IN ('invoice', 'opening')) e JOIN pos_customers owner ON owner.local_id = "
        "e.customer_local_id WHERE e.covered - e.amount < owner.outstanding_balance - 1e-6 "
        "GROUP BY e.customer_local_id) credit ON credit.customer_local_id = c.local_id "
        "ORDER BY c.name, c.local_id");
    rows = 0;
    while (list.executeStep()) ++rows;
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Realistic_Bare_CreditListStatement)->Apply(realisticTiming);

// Five-line sales on a session of their own, with the credit list read once before
// (`open`: the connection keeps its figures up to date at every sale) or never (`closed`).
// The difference in CPU time per sale is what the open list costs the checkout.
void BM_Realistic_CheckoutBesideCreditList(benchmark::State& state, bool open) {
  RealisticBusiness* business = realisticBusinessOrSkip(state);
  if (business == nullptr) return;
  std::unique_ptr<RealisticCounter> session = business->openSession();
  if (open) benchmark::DoNotOptimize(session->repository().searchCustomerCredits());
  for (auto _ : state) {
    state.PauseTiming();
    const CreateLocalInvoiceInput sale = business->nextSale();
    state.ResumeTiming();
    try {
      benchmark::DoNotOptimize(session->repository().createLocalInvoice(sale));
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_Realistic_CheckoutBesideCreditList, closed, false)->Apply(realisticTiming)->MinTime(2);
BENCHMARK_CAPTURE(BM_Realistic_CheckoutBesideCreditList, open, true)->Apply(realisticTiming)->MinTime(2);

}  // namespace
