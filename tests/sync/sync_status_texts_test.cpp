/*
 * Checks the functions that turn sync state into the words on the panel, without building any
 * widget. Tables of inputs and expected texts cover roles, queue rows and times; filled result
 * structs cover the action messages and the summary chips. The functions take plain values, so the
 * tests need no fixture and no order between them.
 */
#include <gtest/gtest.h>

#include "features/sync/sync_status_state.h"

namespace {

using namespace SyncStatusTexts;

// Roles are trimmed and compared without regard to case: " CASHIER" becomes "Cashier". A role
// outside the known ones, such as "Auditor", keeps its label but may not resolve conflicts, and an
// empty role stays empty.
TEST(SyncStatusTextsTest, RolesAndWhoResolvesStockConflicts) {
  struct Case {
    const char* role;
    const char* label;
    bool resolves;
  } cases[] = {{"owner", "Owner", true},
               {"Manager ", "Manager", true},
               {" CASHIER", "Cashier", false},
               {"Auditor", "Auditor", false},
               {"", "", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(roleLabel(QString::fromUtf8(c.role)), QString::fromUtf8(c.label)) << c.role;
    EXPECT_EQ(canResolveStockConflict(QString::fromUtf8(c.role)), c.resolves) << c.role;
  }
}

TEST(SyncStatusTextsTest, RowStatusAndTime) {
  // A failed row has three outcomes: the conflict code wins over the general text, a real error is
  // appended after the dash, and an error of blanks counts as none, leaving no dangling dash.
  struct Case {
    LocalSyncStatus status;
    std::optional<QString> error;
    const char* text;
  } cases[] = {
      {LocalSyncStatus::failed, QStringLiteral("Server said no"), "Needs attention - Server said no"},
      {LocalSyncStatus::failed, QStringLiteral("  "), "Needs attention"},
      {LocalSyncStatus::synced, std::nullopt, "Backed up"},
      {LocalSyncStatus::pending, std::nullopt, "Waiting for backup"},
      {LocalSyncStatus::failed, QStringLiteral("CONFLICT_STOCK_INSUFFICIENT: Rice"),
       "Stock conflict - owner review required"},
  };
  for (const Case& c : cases) {
    SyncQueueRow row;
    row.status = c.status;
    row.errorMessage = c.error;
    EXPECT_EQ(workStatusText(row), QString::fromUtf8(c.text));
  }
  // Times are on the 24-hour clock with leading zeros.
  EXPECT_EQ(timeLabel(DateTime::local(2025, 4, 16, 9, 5)), QStringLiteral("09:05"));
  EXPECT_EQ(timeLabel(DateTime::local(2025, 4, 16, 21, 40)), QStringLiteral("21:40"));
}

TEST(SyncStatusTextsTest, ResultTexts) {
  EXPECT_EQ(backupResultText({.synced = 3, .failed = 1}), QStringLiteral("Backed up 3, needs attention 1."));
  CloudPullMergeResult pull;
  pull.productsInserted = 1;
  pull.productsUpdated = 2;
  pull.customersInserted = 3;
  pull.customersUpdated = 4;
  pull.skippedLocalPending = 5;
  pull.skippedUnusable = 9;
  // The four inserted and updated counts are summed, 1 + 2 + 3 + 4 = 10. The 9 unusable records
  // are left out of the text.
  EXPECT_EQ(pullResultText(pull), QStringLiteral("Updated 10 records, skipped 5 local changes."));

  CloudReconciliationResult check;
  check.repairedMappingCount = 4;
  check.stuckCount = 1;
  check.conflictCount = 2;
  check.negativeStockCount = 1;
  check.outstandingMismatchCount = 0;
  // The status is not needs_review yet, so the review part stays away even though conflicts and
  // negative stock are already counted.
  EXPECT_EQ(healthCheckResultText(check), QStringLiteral("Health checked. Repaired mappings: 4. Stuck: 1."));
  check.status = QStringLiteral("needs_review");
  EXPECT_EQ(
      healthCheckResultText(check),
      QStringLiteral("Health checked. Repaired mappings: 4. Stuck: 1. Review needed: conflicts 2, stock 1, "
                     "balance 0."));
  EXPECT_EQ(offlineGuardText(QStringLiteral("online backup")),
            QStringLiteral("Internet connection not available. Connect internet to use online backup."));
}

TEST(SyncStatusTextsTest, ChipsHideReviewWhenNothingNeedsIt) {
  LocalSyncSummary summary;
  EXPECT_EQ(chips(summary), (QStringList{"Pending 0", "Issues 0", "Backed up 0", "Total 0"}));
  // In these numbers 2 + 3 + 4 = 9: the one conflict is not added on top of the total. Its chip
  // sits between the issues and the backed-up count.
  summary.pendingCount = 2;
  summary.failedCount = 3;
  summary.conflictCount = 1;
  summary.syncedCount = 4;
  summary.totalCount = 9;
  EXPECT_EQ(chips(summary),
            (QStringList{"Pending 2", "Issues 3", "Review needed 1", "Backed up 4", "Total 9"}));
}

}  // namespace
