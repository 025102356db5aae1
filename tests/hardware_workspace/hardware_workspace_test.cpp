/*
 * Drives the hardware settings screen the way a user would and checks both what it shows and what
 * ends up stored. Each test builds a world with an in-process store, clock and recording print
 * gateway, stores a business, and only then constructs the screen, because the card is filled from
 * the stored profile at construction. Widgets are found by object name, clicks and keys go to them
 * directly, and the result is read back through the repository or the labels. Dispatches finish
 * later, so those tests wait on the world's count of data-changed calls before looking at the
 * screen.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"
#include "features/hardware/hardware_workspace.h"
#include "support/workspace_world.h"

namespace {

using BusinessChange = std::function<void(OfflineDatabaseState&)>;

// Stores the sample business without its print job, changed as the test needs.
void storeBusiness(WorkspaceWorld& world, const BusinessChange& change = {}) {
  OfflineDatabaseState business = consistentBusiness();
  business.printJobs.clear();
  // The change runs after the jobs are cleared, so a test can put jobs back, as the retry test
  // does. An empty function means the sample business is stored with nothing else altered.
  if (change) change(business);
  world.offline.store.save(business);
  world.offline.writer.replaceCoreState(business);
}

// Fills in enough of the profile for printing to be allowed: the switch plus a name. Its signature
// matches BusinessChange, so it can be handed to storeBusiness directly or called inside a longer
// change.
void enablePrinter(OfflineDatabaseState& business) {
  business.hardwareProfile.printerEnabled = true;
  business.hardwareProfile.printerConnection = QStringLiteral("windows");
  business.hardwareProfile.printerName = QStringLiteral("Epson");
}

// Queues the same invoice again and again. The clock moves on by 60,000,000 microseconds, one
// minute, after each job, so no two jobs share a time and "newest" has one meaning.
void queueJobs(WorkspaceWorld& world, int count) {
  for (int i = 0; i < count; ++i) {
    world.offline.repository.queuePrintJob(QStringLiteral("inv-1"));
    world.offline.clock.advanceMicroseconds(60'000'000);
  }
}

// Searches the whole widget tree below parent by object name. A missing widget is reported under
// its name and null is returned, since a function with a return value cannot use the ASSERT macros
// to stop the test.
template <class T>
T* child(const QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The screens here are never shown, so isVisible() would be false for everything; isVisibleTo()
// tells whether the label would appear once its screen does. A hidden label counts as no status,
// whatever text it still holds.
QString statusText(const HardwareWorkspace& screen) {
  const auto* label = child<QLabel>(screen, "hardwareStatus");
  return label->isVisibleTo(&screen) ? label->text() : QString();
}

// The error look is published as a dynamic property on the label; where it was never set, the
// invalid variant converts to false.
bool statusIsError(const HardwareWorkspace& screen) {
  return child<QLabel>(screen, "hardwareStatus")->property("isError").toBool();
}

bool chipChecked(const HardwareWorkspace& screen, const char* name) {
  return child<QPushButton>(screen, name)->isChecked();
}

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// Clears first because the field may hold a value loaded from the profile. The text then arrives
// key by key, so the field's editing signals fire as they do for a user; an empty text leaves the
// field blank.
void type(const HardwareWorkspace& screen, const char* field, const QString& text) {
  QLineEdit* edit = child<SVInput>(screen, field)->lineEdit();
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The stored connection is the simulator, which is none of the three chips, so the Windows chip is
// shown selected instead. Saving without a single edit writes what is shown, which turns the
// stored simulator into "windows".
TEST(HardwareWorkspaceTest, FreshProfileShowsWindowsAndSavingStoresIt) {
  WorkspaceWorld world;
  storeBusiness(world);  // the default profile: the simulator, printing off, width 32
  HardwareWorkspace screen(world.context());

  EXPECT_TRUE(chipChecked(screen, "connection_windows"));
  EXPECT_FALSE(chipChecked(screen, "connection_bluetooth"));
  EXPECT_FALSE(chipChecked(screen, "connection_usb"));
  EXPECT_TRUE(chipChecked(screen, "scanner_keyboardWedge"));
  EXPECT_EQ(child<QLabel>(screen, "paperWidthLabel")->text(), "32 chars");
  EXPECT_TRUE(child<SVButton>(screen, "saveHardware")->isEnabled());

  click(child<SVButton>(screen, "saveHardware"));
  EXPECT_EQ(world.offline.repository.loadHardwareSummary().profile.printerConnection, "windows");
  EXPECT_EQ(statusText(screen), "Hardware settings saved.");
  EXPECT_FALSE(statusIsError(screen));
  EXPECT_EQ(world.dataChangedCalls, 1);
}

// "network" and "camera" have no chip of their own here, so the card falls back to Windows and
// keyboardWedge while the other stored values are taken as they are.
TEST(HardwareWorkspaceTest, StoredValuesFillTheCardAndEditsAreSaved) {
  WorkspaceWorld world;
  storeBusiness(world, [](OfflineDatabaseState& business) {
    enablePrinter(business);
    business.hardwareProfile.printerConnection = QStringLiteral("network");
    business.hardwareProfile.scannerMode = QStringLiteral("camera");
    business.hardwareProfile.paperWidthChars = 36;
    business.hardwareProfile.autoPrintAfterInvoice = true;
  });
  HardwareWorkspace screen(world.context());

  EXPECT_TRUE(chipChecked(screen, "connection_windows"));
  EXPECT_TRUE(chipChecked(screen, "scanner_keyboardWedge"));
  EXPECT_FALSE(chipChecked(screen, "scanner_manual"));
  EXPECT_TRUE(child<QCheckBox>(screen, "printerEnabled")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(screen, "autoPrint")->isChecked());
  EXPECT_EQ(child<SVInput>(screen, "printerName")->text(), "Epson");
  // A width between the stops stays where it is until the slider moves.
  auto* slider = child<QSlider>(screen, "paperWidth");
  EXPECT_EQ(slider->value(), 36);
  EXPECT_EQ(child<QLabel>(screen, "paperWidthLabel")->text(), "36 chars");

  click(child<QPushButton>(screen, "connection_usb"));
  click(child<QPushButton>(screen, "connection_usb"));  // the selected chip stays selected
  click(child<QPushButton>(screen, "scanner_manual"));
  EXPECT_TRUE(chipChecked(screen, "connection_usb"));
  EXPECT_FALSE(chipChecked(screen, "connection_windows"));
  // The value snaps to the nearest stop: 45 is 3 away from 48 and 5 away from 40, so it lands on
  // 48.
  slider->setValue(45);  // a drag that ends between stops
  EXPECT_EQ(slider->value(), 48);
  EXPECT_EQ(child<QLabel>(screen, "paperWidthLabel")->text(), "48 chars");
  slider->setFocus();
  // An arrow key moves a whole stop, 48 to 40, and not a single character.
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(child<QLabel>(screen, "paperWidthLabel")->text(), "40 chars");
  // The blanks around the name are dropped on the way to the store, which the saved profile below
  // shows.
  type(screen, "printerName", "  TVS RP3160  ");

  click(child<SVButton>(screen, "saveHardware"));
  const LocalHardwareProfile saved = world.offline.repository.loadHardwareSummary().profile;
  EXPECT_EQ(saved.printerConnection, "usb");
  EXPECT_EQ(saved.scannerMode, "manual");
  EXPECT_EQ(saved.paperWidthChars, 40);
  EXPECT_EQ(saved.printerName, "TVS RP3160");
  // The field keeps what was typed; only a load refills it.
  EXPECT_EQ(child<SVInput>(screen, "printerName")->text(), "  TVS RP3160  ");
}

// Either a name or an address is enough, and text made only of blanks counts as none. Each case
// gets its own world, so a profile saved by one cannot help the next.
TEST(HardwareWorkspaceTest, EnablingThePrinterNeedsANameOrAnAddress) {
  const struct {
    const char* name;
    const char* address;
    bool saves;
  } cases[] = {
      {"", "", false},
      {"   ", "  ", false},
      {"", "usb://1", true},
      {"Epson", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.address);
    WorkspaceWorld world;
    storeBusiness(world);
    HardwareWorkspace screen(world.context());
    // The space key toggles the box wherever its active area lies; a click in the middle of a wide
    // check box can fall beside the indicator and its text.
    QTest::keyClick(child<QCheckBox>(screen, "printerEnabled"), Qt::Key_Space);
    ASSERT_TRUE(child<QCheckBox>(screen, "printerEnabled")->isChecked());
    type(screen, "printerName", QString::fromLatin1(c.name));
    type(screen, "printerAddress", QString::fromLatin1(c.address));
    click(child<SVButton>(screen, "saveHardware"));

    // A refused save must leave the store untouched, so the switch is still off there although the
    // box on the screen is ticked.
    const LocalHardwareProfile stored = world.offline.repository.loadHardwareSummary().profile;
    EXPECT_EQ(stored.printerEnabled, c.saves);
    if (c.saves) {
      EXPECT_EQ(statusText(screen), "Hardware settings saved.");
      EXPECT_EQ(world.dataChangedCalls, 1);
    } else {
      EXPECT_EQ(statusText(screen), "Enter printer name or address before enabling print.");
      EXPECT_TRUE(statusIsError(screen));
      EXPECT_EQ(world.dataChangedCalls, 0);
      // The refusal keeps what was typed, blanks included, so the user can correct it.
      EXPECT_EQ(child<SVInput>(screen, "printerAddress")->text(), QString::fromLatin1(c.address));
    }
  }
}

TEST(HardwareWorkspaceTest, AfterAFailedLoadSaveCannotOverwriteTheProfile) {
  WorkspaceWorld world;  // nothing stored: the summary cannot be read
  auto screen = std::make_unique<HardwareWorkspace>(world.context());

  EXPECT_EQ(statusText(*screen), "Offline database is not initialized.");
  EXPECT_TRUE(statusIsError(*screen));
  EXPECT_FALSE(child<QWidget>(*screen, "printQueue")->isVisibleTo(screen.get()));
  EXPECT_TRUE(child<QWidget>(*screen, "hardwareSetup")->isVisibleTo(screen.get()));
  // With no profile loaded there is nothing to select, not even the Windows chip that an unknown
  // connection falls back to.
  for (const char* chip : {"connection_bluetooth", "connection_usb", "connection_windows"})
    EXPECT_FALSE(chipChecked(*screen, chip)) << chip;
  auto* save = child<SVButton>(*screen, "saveHardware");
  EXPECT_FALSE(save->isEnabled());

  // The business appears meanwhile (the load failed for a passing reason): the card's
  // starting values must not replace its setup.
  storeBusiness(world, enablePrinter);
  // The button is still disabled from the failed load, so this click must do nothing. Were it to
  // save, the card's switched-off printer would replace the Epson just stored.
  click(save);
  EXPECT_TRUE(world.offline.repository.loadHardwareSummary().profile.printerEnabled);
  EXPECT_EQ(world.offline.repository.loadHardwareSummary().profile.printerName, "Epson");
  EXPECT_EQ(world.dataChangedCalls, 0);

  // A new screen whose load works may save again.
  screen = std::make_unique<HardwareWorkspace>(world.context());
  EXPECT_TRUE(child<SVButton>(*screen, "saveHardware")->isEnabled());
}

TEST(HardwareWorkspaceTest, QueueListsTheTwentyNewestAndCountsThemAll) {
  WorkspaceWorld world;
  storeBusiness(world);
  {
    // The empty screen lives in its own scope and is gone before the jobs are queued; the second
    // screen is built afterwards and reads them at its start.
    HardwareWorkspace empty(world.context());
    EXPECT_TRUE(child<QLabel>(empty, "noPrintJobs")->isVisibleTo(&empty));
    EXPECT_EQ(child<QLabel>(empty, "pendingCount")->text(), "Pending 0");
  }
  queueJobs(world, 22);
  HardwareWorkspace screen(world.context());
  // The row limit applies to the list alone: 22 jobs give 20 rows, while the chip below still says
  // 22.
  EXPECT_EQ(screen.findChildren<QWidget*>(QStringLiteral("printJobRow")).size(), 20);
  EXPECT_FALSE(child<QLabel>(screen, "noPrintJobs")->isVisibleTo(&screen));
  EXPECT_EQ(child<QLabel>(screen, "pendingCount")->text(), "Pending 22");
  EXPECT_EQ(child<QLabel>(screen, "failedCount")->text(), "Failed 0");
  EXPECT_EQ(child<QLabel>(screen, "sentCount")->text(), "Sent 0");
  const auto subtitles = screen.findChildren<QLabel*>(QStringLiteral("printJobSubtitle"));
  ASSERT_FALSE(subtitles.isEmpty());
  EXPECT_TRUE(subtitles.first()->text().endsWith(" - Pending - attempts 0"))
      << subtitles.first()->text().toStdString();
}

// Each row scripts the gateway's answers in the order the jobs are sent; a job without a scripted
// answer prints, which is why "all printed" needs no script. One failure is enough to mark the
// whole status as an error, even when another job went through.
TEST(HardwareWorkspaceTest, DispatchSaysWhatPrintedAndWhatFailed) {
  const struct {
    const char* name;
    int jobs;
    std::function<void(RecordingPrintGateway&)> script;
    QString text;
    bool isError;
    const char* sentChip;
    const char* failedChip;
  } cases[] = {
      {"all printed", 2, [](RecordingPrintGateway&) {}, "2 print job sent.", false, "Sent 2", "Failed 0"},
      {"one of two failed", 2,
       [](RecordingPrintGateway& g) {
         g.answerOk();
         g.answerFailure(QStringLiteral("Paper out"));
       },
       "1 print job sent. 1 print job needs printer attention.", true, "Sent 1", "Failed 1"},
      {"all failed", 1, [](RecordingPrintGateway& g) { g.answerFailure(QStringLiteral("Paper out")); },
       "1 print job needs printer attention.", true, "Sent 0", "Failed 1"},
      {"none pending", 0, [](RecordingPrintGateway&) {}, "No pending print job.", false, "Sent 0",
       "Failed 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceWorld world;
    storeBusiness(world, enablePrinter);
    queueJobs(world, c.jobs);
    c.script(world.offline.printGateway);
    HardwareWorkspace screen(world.context());
    click(child<SVButton>(screen, "sendPending"));
    // The data-changed call marks the end of the dispatch. It also comes when no job was pending,
    // so the same wait serves the case with zero jobs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 1; }, 5000));

    EXPECT_EQ(statusText(screen), c.text);
    EXPECT_EQ(statusIsError(screen), c.isError);
    // The gateway records refused jobs as well: with one of two failed, both are in the list.
    EXPECT_EQ(world.offline.printGateway.sent.size(), c.jobs);
    EXPECT_EQ(child<QLabel>(screen, "sentCount")->text(), c.sentChip);
    EXPECT_EQ(child<QLabel>(screen, "failedCount")->text(), c.failedChip);
    EXPECT_EQ(child<QLabel>(screen, "pendingCount")->text(), "Pending 0");
  }
}

// Sending pending jobs passes over failed ones, and only the retry button takes them up again. The
// stored job already has two attempts, so a successful retry brings it to three.
TEST(HardwareWorkspaceTest, RetryFailedSendsTheFailedJobAgain) {
  WorkspaceWorld world;
  storeBusiness(world, [](OfflineDatabaseState& business) {
    enablePrinter(business);
    business.printJobs = consistentBusiness().printJobs;  // print-1 failed twice
  });
  HardwareWorkspace screen(world.context());
  EXPECT_EQ(child<QLabel>(screen, "failedCount")->text(), "Failed 1");
  // This dispatch finds nothing to send but still reports a data change, so the retry below waits
  // for the second call and not the first.
  click(child<SVButton>(screen, "sendPending"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 1; }, 5000));
  EXPECT_EQ(statusText(screen), "No pending print job.");

  click(child<SVButton>(screen, "retryFailed"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 2; }, 5000));
  EXPECT_EQ(statusText(screen), "1 print job sent.");
  EXPECT_EQ(child<QLabel>(screen, "sentCount")->text(), "Sent 1");
  const auto subtitles = screen.findChildren<QLabel*>(QStringLiteral("printJobSubtitle"));
  // The retry updates the existing job and does not queue a copy, so there is still one row.
  ASSERT_EQ(subtitles.size(), 1);
  EXPECT_TRUE(subtitles.first()->text().endsWith(" - Sent - attempts 3"))
      << subtitles.first()->text().toStdString();
}

TEST(HardwareWorkspaceTest, BothQueueButtonsWaitWhileADispatchRuns) {
  WorkspaceWorld world;
  storeBusiness(world, enablePrinter);
  queueJobs(world, 1);
  // While hold is set the gateway keeps its answer back until release(), which lets the test look
  // at the screen in the middle of a dispatch. It has to be set before the click.
  world.offline.printGateway.hold = true;
  HardwareWorkspace screen(world.context());
  auto* send = child<SVButton>(screen, "sendPending");
  auto* retry = child<SVButton>(screen, "retryFailed");

  click(send);
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(retry->isEnabled());
  EXPECT_EQ(send->accessibleName(), "Sending");
  // Saving is not held up by printing.
  EXPECT_TRUE(child<SVButton>(screen, "saveHardware")->isEnabled());
  click(retry);  // ignored while disabled

  world.offline.printGateway.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 1; }, 5000));
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(retry->isEnabled());
  EXPECT_EQ(send->accessibleName(), "Send pending");
  // One job at the gateway shows that the retry click during the run did not start a second
  // dispatch.
  EXPECT_EQ(world.offline.printGateway.sent.size(), 1);
}

// A row's subtitle ends with the reason for the failure. It opens with "simulator" under the
// default profile and with the printer's name once one is stored.
TEST(HardwareWorkspaceTest, AFailedJobsRowSaysWhyItFailed) {
  const struct {
    const char* name;
    BusinessChange setUp;
    std::function<void(RecordingPrintGateway&)> script;
    const char* subtitle;
  } cases[] = {
      {"no printer set up",
       [](OfflineDatabaseState& business) {
         // The profile is reset before the switch is turned on; the other way round the reset
         // would switch printing off again and lead to the other reason.
         business.hardwareProfile = {};
         business.hardwareProfile.printerEnabled = true;
       },
       [](RecordingPrintGateway&) {}, "simulator - Failed - attempts 1 - No printer selected."},
      {"printing switched off", [](OfflineDatabaseState& business) { business.hardwareProfile = {}; },
       [](RecordingPrintGateway&) {},
       "simulator - Failed - attempts 1 - Printer is disabled in hardware settings."},
      {"the spooler's own words", enablePrinter,
       [](RecordingPrintGateway& g) {
         g.answerFailure(QStringLiteral("Printer queue \"Epson\" was not found."));
       },
       "Epson - Failed - attempts 1 - Printer queue \"Epson\" was not found."},
      {"a failure without words", enablePrinter,
       [](RecordingPrintGateway& g) { g.answerFailure(std::nullopt); },
       "Epson - Failed - attempts 1 - Printer failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceWorld world;
    storeBusiness(world, c.setUp);
    queueJobs(world, 1);
    c.script(world.offline.printGateway);
    HardwareWorkspace screen(world.context());
    click(child<SVButton>(screen, "sendPending"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dataChangedCalls == 1; }, 5000));
    const auto subtitles = screen.findChildren<QLabel*>(QStringLiteral("printJobSubtitle"));
    ASSERT_EQ(subtitles.size(), 1);
    EXPECT_EQ(subtitles.first()->text(), QString::fromLatin1(c.subtitle));
  }
}

}  // namespace
