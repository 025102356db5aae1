/*
 * Turns a receipt job into a single call on the host's print channel and the reply into a result.
 * printReceipt() answers the simulator itself and passes other connections through
 * printArguments() to sendToHost(), which a subclass can override without losing the simulator
 * shortcut.
 */
#include "core/hardware/hardware_print_gateway.h"

#include "core/platform/channel_messenger.h"

QCoro::Task<HardwarePrintGatewayResult> HardwarePrintGateway::printReceipt(LocalHardwareProfile profile,
                                                                           LocalPrintJob job) {
  // The profile stores the connection as text, so it is compared with the enum's name.
  if (profile.printerConnection == enumName(HardwarePrinterConnection::simulator)) {
    co_return HardwarePrintGatewayResult{true, std::nullopt};
  }
  QCoro::Task<HardwarePrintGatewayResult> sending = sendToHost(printArguments(profile, job));
  co_return co_await sending;
}

StringMap HardwarePrintGateway::printArguments(const LocalHardwareProfile& profile,
                                               const LocalPrintJob& job) {
  return {{QStringLiteral("connection"), profile.printerConnection},
          {QStringLiteral("printerName"), profile.printerName},
          {QStringLiteral("printerAddress"), profile.printerAddress},
          {QStringLiteral("receiptText"), job.receiptText}};
}

QCoro::Task<HardwarePrintGatewayResult> HardwarePrintGateway::sendToHost(StringMap arguments) {
  // Shared by two cases: no messenger at all, and a host that does not implement the method.
  const HardwarePrintGatewayResult noDriver{false, QString::fromLatin1(driverUnavailableMessage)};
  if (messenger_ == nullptr) co_return noDriver;
  QCoro::Task<ChannelReply> calling =
      messenger_->invokeMethod(QString::fromLatin1(kHardwarePrintChannel),
                               ChannelCall{QString::fromLatin1(kPrintReceiptMethod), std::move(arguments)});
  const ChannelReply reply = co_await calling;
  if (reply.isSuccess()) co_return HardwarePrintGatewayResult{true, std::nullopt};
  if (reply.isNotImplemented()) co_return noDriver;
  // A failure without a message still says something: code "busy" with an empty message gives
  // "busy".
  co_return HardwarePrintGatewayResult{false, reply.message().isEmpty() ? reply.code() : reply.message()};
}
