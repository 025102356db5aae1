/*
 * Checks how the hardware screen turns stored names, slider positions, dispatch results and queue
 * rows into what it shows, using static functions that need no instance. The last test creates a
 * state object and follows it through a failed load, a good load and a save, since those steps
 * decide which actions are allowed.
 */
#include <gtest/gtest.h>

#include "features/hardware/hardware_workspace_state.h"

namespace {

// Names match exactly, including case. Whatever is not offered as a chip, such as "network",
// "simulator" or "USB", falls back to windows, and scanner modes fall back to keyboardWedge in the
// same way.
TEST(HardwareWorkspaceStateTest, StoredNamesMapToTheOfferedChips) {
  using C = HardwarePrinterConnection;
  const struct {
    const char* stored;
    C shown;
  } connections[] = {
      {"bluetooth", C::bluetooth}, {"usb", C::usb},     {"windows", C::windows}, {"network", C::windows},
      {"simulator", C::windows},   {"USB", C::windows}, {"", C::windows},        {"lpt", C::windows},
  };
  for (const auto& c : connections) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(HardwareWorkspaceState::connectionFromName(QString::fromLatin1(c.stored)), c.shown);
  }

  using S = HardwareScannerMode;
  const struct {
    const char* stored;
    S shown;
  } modes[] = {
      {"keyboardWedge", S::keyboardWedge}, {"manual", S::manual},  {"camera", S::keyboardWedge},
      {"Manual", S::keyboardWedge},        {"", S::keyboardWedge},
  };
  for (const auto& c : modes) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(HardwareWorkspaceState::scannerModeFromName(QString::fromLatin1(c.stored)), c.shown);
  }
}

// The stops are 32, 40 and 48, and a value halfway between two goes up: 35.9 gives 32 but 36 gives
// 40. Values beyond the ends take the nearest stop.
TEST(HardwareWorkspaceStateTest, SliderValuesSnapToTheThreeStops) {
  const struct {
    double value;
    int width;
  } cases[] = {{32, 32}, {35.9, 32}, {36, 40}, {40, 40}, {43.9, 40}, {44, 48}, {48, 48}, {10, 32}, {99, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(HardwareWorkspaceState::snapPaperWidth(c.value), c.width);
  }
}

// The failure sentence is added only when some jobs were sent and some failed. When all failed,
// the message already says so and is not repeated, but the line is still an error.
TEST(HardwareWorkspaceStateTest, DispatchLineNamesFailuresInTheErrorColour) {
  const struct {
    const char* name;
    PrintDispatchResult result;
    QString text;
    bool isError;
  } cases[] = {
      {"all printed", {"2 print job sent.", 2, 0}, "2 print job sent.", false},
      {"some failed",
       {"1 print job sent.", 1, 2},
       "1 print job sent. 2 print job needs printer attention.",
       true},
      {"all failed",
       {"3 print job needs printer attention.", 0, 3},
       "3 print job needs printer attention.",
       true},
      {"none pending", {"No pending print job.", 0, 0}, "No pending print job.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HardwareWorkspaceState::StatusLine line = HardwareWorkspaceState::dispatchStatus(c.result);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.isError, c.isError);
  }
}

TEST(HardwareWorkspaceStateTest, QueueRowsShowStatusAttemptsAndTheirTime) {
  // The empty last field means no attempt has been made yet, so the creation time is shown.
  PrintQueueRow row{"INV-1", "Epson", LocalSyncStatus::pending, 0, DateTime::local(2025, 4, 1, 9, 5, 0), {}};
  EXPECT_EQ(HardwareWorkspaceState::queueRowSubtitle(row), "Epson - Pending - attempts 0");
  EXPECT_EQ(HardwareWorkspaceState::queueRowTime(row), "09:05");  // never attempted: created

  row.status = LocalSyncStatus::failed;
  row.retryCount = 3;
  // The attempt time now replaces the creation time, and seconds are dropped rather than rounded:
  // 17:40:59 shows as 17:40.
  row.lastAttemptAt = DateTime::local(2025, 4, 1, 17, 40, 59);
  EXPECT_EQ(HardwareWorkspaceState::queueRowSubtitle(row), "Epson - Failed - attempts 3");
  EXPECT_EQ(HardwareWorkspaceState::queueRowTime(row), "17:40");

  row.status = LocalSyncStatus::synced;
  EXPECT_EQ(HardwareWorkspaceState::queueRowSubtitle(row), "Epson - Sent - attempts 3");
}

// Saving is blocked until a summary has been applied, so neither a fresh state nor a failed load
// allows it.
TEST(HardwareWorkspaceStateTest, SaveWaitsForALoadThatWorked) {
  HardwareWorkspaceState state;
  EXPECT_FALSE(state.canSave());
  state.loadFailed("Offline database is not initialized.");
  EXPECT_FALSE(state.canSave());
  EXPECT_FALSE(state.canDispatch());

  // A good load after a failed one lifts the block, so the failure is not permanent.
  state.applySummary(HardwareSummary{});
  EXPECT_TRUE(state.canSave());
  // A save in progress blocks another one even though the data is loaded.
  state.saving = true;
  EXPECT_FALSE(state.canSave());
}

}  // namespace
