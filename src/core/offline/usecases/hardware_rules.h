#pragma once

#include <QString>

#include <functional>

#include "core/hardware/hardware_print_gateway.h"
#include "core/hardware/hardware_records.h"
#include "core/offline/invoice_preview.h"
#include "core/offline/offline_database_state.h"
#include "core/values/clock.h"

// The error texts a failed print job keeps.
namespace print_job_messages {
inline constexpr const char* printerDisabled = "Printer is disabled in hardware settings.";
inline constexpr const char* noPrinter = "No printer selected.";
inline constexpr const char* emptyReceipt = "Receipt payload is empty.";
inline constexpr const char* printerFailed = "Printer failed.";
}  // namespace print_job_messages

// True when the profile names a printer or gives its address (ignoring blanks).
bool hasPrinterTarget(const LocalHardwareProfile& profile);
// The trimmed name, else the trimmed address, else the connection's name.
QString printerLabel(const LocalHardwareProfile& profile);

// A pending job for the preview's receipt, aimed at the profile's printer, made at `now`.
LocalPrintJob buildPrintJobFromPreview(const LocalHardwareProfile& profile, const InvoicePreview& preview,
                                       const DateTime& now);

struct HardwareProfileMutation {
  OfflineDatabaseState state;
};

// Checks and stores the printer and scanner setup in the hardware profile.
class SaveHardwareSetupUseCase {
 public:
  explicit SaveHardwareSetupUseCase(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

  // "Enter printer name or address before enabling print." when printing is enabled
  // without a name or address; the paper width is clamped to 32..48.
  HardwareProfileMutation execute(const HardwareSetupInput& input, const OfflineDatabaseState& current) const;

 private:
  const Clock& clock_;
};

struct PrintDispatchMutation {
  OfflineDatabaseState state;
  PrintDispatchResult result;
};

// Sends the queue's pending jobs (on a retry, the failed ones too) to the printer one
// at a time, in list order, and counts the outcomes for the one-line message.
class DispatchPrintJobsUseCase {
 public:
  // Told each job's new state as soon as its attempt is over, so a run that ends early
  // (the gateway throws) never loses the outcome of a receipt already printed.
  using JobDone = std::function<void(const LocalPrintJob&)>;

  DispatchPrintJobsUseCase(HardwarePrintGateway& gateway, const Clock& clock = SystemClock::instance())
      : gateway_(gateway), clock_(clock) {}

  // The jobs go out one after another; each awaits the printer's answer.
  QCoro::Task<PrintDispatchMutation> execute(bool retry, OfflineDatabaseState current,
                                             JobDone onJobDone = {}) const;

 private:
  QCoro::Task<LocalPrintJob> attempt(LocalPrintJob job, LocalHardwareProfile profile, DateTime now) const;

  HardwarePrintGateway& gateway_;
  const Clock& clock_;
};
