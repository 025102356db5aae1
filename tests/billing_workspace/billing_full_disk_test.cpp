/*
 * Checks that a sale which cannot be written for want of disk space reports it, keeps the cart and
 * stores no invoice. The first test launches the second on a small disk; in an ordinary run the
 * second finds no such folder and skips itself.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "billing_test_support.h"
#include "support/run_task.h"
#include "support/small_disk.h"

namespace {

TEST(BillingFullDisk, ASaleOnAFullDiskSaysSoAndKeepsTheCart) {
  small_disk::expectPassesOnSmallDisk(QStringLiteral("BillingFullDiskChild.SaysTheSaleWasNotSaved"), 8192);
}

TEST(BillingFullDiskChild, SaysTheSaleWasNotSaved) {
  if (small_disk::folder().isEmpty()) GTEST_SKIP() << "runs on a small disk, as the child of BillingFullDisk";
  WorkspaceWorld world;
  storeBusiness(world);
  BillingWorkspaceState state(world.profile,
                              BillingWorkspaceState::Services{.repository = world.offline.repository,
                                                              .crashLog = &world.crashLog,
                                                              .dataChanged = [] {},
                                                              .beep = nullptr});
  // Loading and scanning come before the disk is filled, so the save is the step that runs out of
  // room.
  state.loadBillingData();
  ASSERT_TRUE(state.scanAndAdd(QStringLiteral("8901")));
  // Long notes make the sale need more room than the database's log already holds.
  state.notesText = QString(2 * 1024 * 1024, QLatin1Char('n'));
  const qint64 invoices = world.offline.count("pos_invoices");

  const QString filler = small_disk::fill();
  runTask(state.saveInvoice());

  EXPECT_EQ(state.errorText().value_or(QString()),
            QStringLiteral("The disk is full. The sale was not saved; free some space and try again."));
  EXPECT_EQ(state.cart().size(), 1) << "the cart is kept for another try";
  // The filler goes first, so the count below runs with free space again.
  ASSERT_TRUE(QFile::remove(filler));
  EXPECT_EQ(world.offline.count("pos_invoices"), invoices);
}

}  // namespace
