/*
 * Covers printing from setup to outcome: saving the printer profile, making a pending job from a
 * receipt preview, and sending the waiting jobs. Dispatch walks the job list, and each attempt
 * returns an updated copy that replaces the job in its place. A job the profile rules out fails
 * without reaching the gateway. The clock is read once for a run, so all its attempts carry the
 * same time.
 */
#include "core/offline/usecases/hardware_rules.h"

#include <algorithm>

#include "core/offline/offline_helpers.h"
#include "core/values/state_error.h"

bool hasPrinterTarget(const LocalHardwareProfile& profile) {
  return !profile.printerName.trimmed().isEmpty() || !profile.printerAddress.trimmed().isEmpty();
}

QString printerLabel(const LocalHardwareProfile& profile) {
  const QString name = profile.printerName.trimmed();
  if (!name.isEmpty()) return name;
  const QString address = profile.printerAddress.trimmed();
  if (!address.isEmpty()) return address;
  return profile.printerConnection;
}

// Name, address and connection are copied into the job, so a later change of the profile does not
// alter them there. The profile given to the gateway, however, is the one current at dispatch.
LocalPrintJob buildPrintJobFromPreview(const LocalHardwareProfile& profile, const InvoicePreview& preview,
                                       const DateTime& now) {
  LocalPrintJob job;
  job.localId = offlineId(QStringLiteral("print"), now);
  job.invoiceLocalId = preview.invoiceLocalId;
  job.invoiceNumber = preview.invoiceNumber;
  job.printerType = profile.printerConnection;
  job.printerName = printerLabel(profile);
  job.printerAddress = profile.printerAddress;
  job.receiptText = preview.receiptText;
  job.status = LocalSyncStatus::pending;
  job.retryCount = 0;
  job.createdAt = now;
  return job;
}

HardwareProfileMutation SaveHardwareSetupUseCase::execute(const HardwareSetupInput& input,
                                                          const OfflineDatabaseState& current) const {
  const QString name = input.printerName.trimmed();
  const QString address = input.printerAddress.trimmed();
  // A disabled printer may be saved without name or address. The test uses the trimmed texts, so
  // spaces do not count as a target.
  if (input.printerEnabled && name.isEmpty() && address.isEmpty()) {
    throw StateError(QStringLiteral("Enter printer name or address before enabling print."));
  }
  // The profile is built afresh and replaces the old one whole, so a field not set here takes its
  // default and not its earlier value.
  LocalHardwareProfile profile;
  profile.printerEnabled = input.printerEnabled;
  profile.printerConnection = enumName(input.connection);
  profile.printerName = name;
  profile.printerAddress = address;
  // A width out of range is corrected, not refused: 20 becomes 32 and 80 becomes 48. The explicit
  // type is needed because std::clamp wants all three arguments to be of one type.
  profile.paperWidthChars = std::clamp<qint64>(input.paperWidthChars, LocalHardwareProfile::kMinPaperWidth,
                                               LocalHardwareProfile::kMaxPaperWidth);
  profile.scannerMode = enumName(input.scannerMode);
  profile.autoPrintAfterInvoice = input.autoPrintAfterInvoice;
  profile.updatedAt = clock_.now();
  OfflineDatabaseState next = current;
  next.hardwareProfile = profile;
  return {std::move(next)};
}

namespace {

// Why a job cannot go to the printer at all, or none.
const char* refusalOf(const LocalPrintJob& job, const LocalHardwareProfile& profile) {
  // The first reason found is the one the job keeps, so a disabled printer hides a missing target
  // or an empty receipt.
  if (!profile.printerEnabled) return print_job_messages::printerDisabled;
  if (!hasPrinterTarget(profile)) return print_job_messages::noPrinter;
  if (job.receiptText.trimmed().isEmpty()) return print_job_messages::emptyReceipt;
  return nullptr;
}

QString dispatchMessage(int sent, int failed) {
  // One success decides the text: with 2 sent and 1 failed it reads "2 print job sent.", and the
  // failure shows only in the counts of the result.
  if (sent > 0) return QString::number(sent) + QStringLiteral(" print job sent.");
  if (failed > 0) return QString::number(failed) + QStringLiteral(" print job needs printer attention.");
  return QStringLiteral("No pending print job.");
}

}  // namespace

// The job and profile are taken by value, so the coroutine has its own copies while it waits for
// the printer.
QCoro::Task<LocalPrintJob> DispatchPrintJobsUseCase::attempt(LocalPrintJob job, LocalHardwareProfile profile,
                                                             DateTime now) const {
  HardwarePrintGatewayResult outcome;
  if (const char* refusal = refusalOf(job, profile)) {
    outcome = {false, QString::fromLatin1(refusal)};
  } else {
    QCoro::Task<HardwarePrintGatewayResult> printing = gateway_.printReceipt(profile, job);
    outcome = co_await printing;
  }
  LocalPrintJob next = job;
  // A refusal counts as an attempt too: it raises the retry count and sets the attempt time like a
  // real failure.
  next.retryCount = job.retryCount + 1;
  next.lastAttemptAt = now;
  if (outcome.ok) {
    next.status = LocalSyncStatus::synced;
    next.completedAt = now;
    // A retried job may still carry the error of its last failure, which must not outlive the
    // success.
    next.errorMessage = std::nullopt;
  } else {
    next.status = LocalSyncStatus::failed;
    next.errorMessage = outcome.message.value_or(QString::fromLatin1(print_job_messages::printerFailed));
  }
  co_return next;
}

QCoro::Task<PrintDispatchMutation> DispatchPrintJobsUseCase::execute(bool retry, OfflineDatabaseState current,
                                                                     JobDone onJobDone) const {
  const DateTime now = clock_.now();
  const LocalHardwareProfile& profile = current.hardwareProfile;
  int sent = 0;
  int failed = 0;
  // The run works on a copy of the list, while the profile reference points into the current
  // state. That state must therefore stay in place until the loop ends.
  QList<LocalPrintJob> jobs = current.printJobs;
  for (qsizetype i = 0; i < jobs.size(); ++i) {
    const LocalSyncStatus status = jobs.at(i).status;
    // A failed job waits for a retry run; a synced one is never sent again, which keeps receipts
    // from printing twice.
    const bool takesPart = status == LocalSyncStatus::pending || (retry && status == LocalSyncStatus::failed);
    if (!takesPart) continue;
    QCoro::Task<LocalPrintJob> attempting = attempt(jobs.at(i), profile, now);
    jobs[i] = co_await attempting;
    if (jobs.at(i).status == LocalSyncStatus::synced) {
      ++sent;
    } else {
      ++failed;
    }
    // The callback comes after the list is updated, so it sees the final status. An exception from
    // the gateway leaves the loop and discards the local list, so for earlier jobs this call is
    // the only report. Calling an empty std::function would throw, hence the test.
    if (onJobDone) onJobDone(jobs.at(i));
  }
  OfflineDatabaseState next = current;
  next.printJobs = std::move(jobs);
  co_return PrintDispatchMutation{std::move(next), {dispatchMessage(sent, failed), sent, failed}};
}
