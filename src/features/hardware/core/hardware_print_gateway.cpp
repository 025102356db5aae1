/*
 * Turns one print job and the printer profile into a string map, hands it to the platform host
 * over a channel, and folds the reply into a success flag with an optional error text.
 */
#include "features/hardware/core/hardware_print_gateway.h"

#include "core/platform/channel_messenger.h"

HardwarePrintGatewayResult HardwarePrintGateway::printReceipt(const LocalHardwareProfile& profile,
                                                              const LocalPrintJob& job) {
  // The profile keeps its connection as text, so it is compared with the enum's name. A simulator
  // job counts as printed without touching the messenger, which may then be null.
  if (profile.printerConnection == enumName(HardwarePrinterConnection::simulator)) {
    return {true, std::nullopt};
  }
  return sendToHost(printArguments(profile, job));
}

StringMap HardwarePrintGateway::printArguments(const LocalHardwareProfile& profile,
                                               const LocalPrintJob& job) {
  return {{QStringLiteral("connection"), profile.printerConnection},
          {QStringLiteral("printerName"), profile.printerName},
          {QStringLiteral("printerAddress"), profile.printerAddress},
          {QStringLiteral("receiptText"), job.receiptText}};
}

HardwarePrintGatewayResult HardwarePrintGateway::sendToHost(const StringMap& arguments) {
  if (messenger_ == nullptr) return {false, QString::fromLatin1(driverUnavailableMessage)};
  const ChannelReply reply =
      messenger_->invokeMethod(QString::fromLatin1(kHardwarePrintChannel),
                               ChannelCall{QString::fromLatin1(kPrintReceiptMethod), arguments});
  if (reply.isSuccess()) return {true, std::nullopt};
  if (reply.isNotImplemented()) return {false, QString::fromLatin1(driverUnavailableMessage)};
  // An error with an empty text still tells the caller something, because the reply's code takes
  // its place.
  return {false, reply.message().isEmpty() ? reply.code() : reply.message()};
}
