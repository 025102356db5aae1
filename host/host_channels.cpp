/*
 * Answers the printing and billing-beep channels by turning a channel call into work on a spooler
 * or speaker. HostChannels registers one handler per channel; a handler queues its job on that
 * backend's pool and the coroutine resumes with the reply. The two call functions do the checking
 * and the blocking work, and need only a call and a backend, not the messenger or the pools. The
 * messenger is held by reference, so it must outlive HostChannels.
 */
#include "host_channels.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include "raw_receipt_printer.h"

#ifdef Q_OS_WIN
#include "win/windows_beep_device.h"
#include "win/winspool_print_spooler.h"
#else
#include "alsa_beep_device.h"
#include "cups_print_spooler.h"
#endif

namespace {

constexpr int kBeepFrequencyHz = 1800;
constexpr int kBeepDurationMs = 140;

// One error code covers a refused connection type and a failed spooler step; only the message
// tells them apart.
ChannelReply printFailed(const QString& message) {
  return ChannelReply::error(QStringLiteral("PRINT_FAILED"), message);
}

// Runs `handle` on `worker` and answers on the awaiting thread.
template <class Handle>
QCoro::Task<ChannelReply> answerFromWorker(QThreadPool& worker, Handle handle) {
  // The job is moved into the pool, so it owns what it captured and does not depend on the
  // caller's variables while it waits its turn.
  QFuture<ChannelReply> running = QtConcurrent::run(&worker, std::move(handle));
  co_return co_await running;
}

}  // namespace

QString readStringArgument(const StringMap& arguments, const QString& key) { return arguments.value(key); }

// QString already holds UTF-16, so this copies the code units and decodes nothing.
std::u16string utf8ToWide(const QString& text) { return text.toStdU16String(); }

ChannelReply handleHardwarePrintCall(const ChannelCall& call, RawPrintSpooler& spooler) {
  if (call.method != QLatin1String(kPrintReceiptMethod)) return ChannelReply::notImplemented();
  if (!call.arguments) {
    return ChannelReply::error(QStringLiteral("INVALID_ARGS"),
                               QStringLiteral("Printer arguments are missing."));
  }
  const StringMap& arguments = *call.arguments;
  const QString connection = readStringArgument(arguments, QStringLiteral("connection"));
  // Answered before the queue name is looked at, so a simulated print succeeds without a printer
  // name.
  if (connection == QLatin1String("simulator")) return ChannelReply::success();
  // USB printers are installed as spooler queues too, so both take the same road.
  if (connection != QLatin1String("windows") && connection != QLatin1String("usb")) {
    return printFailed(QStringLiteral("Windows printer connection is not available: ") + connection);
  }
  QString queueName = readStringArgument(arguments, QStringLiteral("printerName"));
  // With both names empty the call still goes on: printRawReceipt refuses an empty queue name and
  // supplies the error text.
  if (queueName.isEmpty()) queueName = readStringArgument(arguments, QStringLiteral("printerAddress"));
  // The receipt's UTF-8 bytes go out as they are: no code page or line-ending change.
  const QByteArray receipt = readStringArgument(arguments, QStringLiteral("receiptText")).toUtf8();

  std::string error;
  // The view borrows the bytes of `receipt`, which must stay a named variable until the blocking
  // call returns.
  if (printRawReceipt(spooler, utf8ToWide(queueName), std::string_view(receipt.constData(), receipt.size()),
                      error)) {
    return ChannelReply::success();
  }
  return printFailed(QString::fromStdString(error));
}

ChannelReply handleBillingFeedbackCall(const ChannelCall& call, BeepDevice& speaker) {
  if (call.method != QLatin1String(kPlayBillingBeepMethod)) return ChannelReply::notImplemented();
  if (speaker.beep(kBeepFrequencyHz, kBeepDurationMs)) return ChannelReply::success();
  return ChannelReply::error(QStringLiteral("BEEP_FAILED"), QStringLiteral("Windows billing beep failed."));
}

std::unique_ptr<RawPrintSpooler> createSystemPrintSpooler() {
#ifdef Q_OS_WIN
  return std::make_unique<WinspoolPrintSpooler>();
#else
  return std::make_unique<CupsPrintSpooler>();
#endif
}

std::unique_ptr<BeepDevice> createSystemBeepDevice() {
#ifdef Q_OS_WIN
  return std::make_unique<WindowsBeepDevice>();
#else
  return std::make_unique<AlsaBeepDevice>();
#endif
}

HostChannels::HostChannels(HostChannelMessenger& messenger, std::unique_ptr<RawPrintSpooler> spooler,
                           std::unique_ptr<BeepDevice> speaker)
    : messenger_(messenger), spooler_(std::move(spooler)), speaker_(std::move(speaker)) {
  // One thread per backend: a spooler or a speaker takes one job at a time.
  printWorker_.setMaxThreadCount(1);
  // With a single thread, calls to one backend cannot overlap, so the backends need no lock
  // against each other's jobs.
  beepWorker_.setMaxThreadCount(1);
  messenger_.setMethodCallHandler(QString::fromLatin1(kHardwarePrintChannel), [this](ChannelCall call) {
    // This lambda is not a coroutine itself: it passes `this` no further than the call below, and
    // the job takes the call by value and the backend as a plain pointer.
    return answerFromWorker(printWorker_, [call = std::move(call), spooler = spooler_.get()] {
      return handleHardwarePrintCall(call, *spooler);
    });
  });
  messenger_.setMethodCallHandler(QString::fromLatin1(kBillingFeedbackChannel), [this](ChannelCall call) {
    return answerFromWorker(beepWorker_, [call = std::move(call), speaker = speaker_.get()] {
      return handleBillingFeedbackCall(call, *speaker);
    });
  });
}

// The handlers capture `this`, so they leave the messenger before the members go. A call made
// afterwards is answered "not implemented".
HostChannels::~HostChannels() {
  // Torn down in the reverse order of set-up: the beep channel, then printing.
  messenger_.setMethodCallHandler(QString::fromLatin1(kBillingFeedbackChannel), {});
  messenger_.setMethodCallHandler(QString::fromLatin1(kHardwarePrintChannel), {});
}
