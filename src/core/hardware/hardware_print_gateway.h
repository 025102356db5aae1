#pragma once

#include <QString>

#include <QCoroTask>

#include <array>
#include <optional>

#include "core/offline/local_profiles.h"
#include "core/offline/local_records.h"
#include "core/values/enum_names.h"
#include "core/values/string_map.h"

class ChannelMessenger;

// How the receipt printer is reached; the hardware profile stores the name.
enum class HardwarePrinterConnection { bluetooth, usb, windows, network, simulator };
// How scanned codes arrive; the hardware profile stores the name.
enum class HardwareScannerMode { keyboardWedge, camera, manual };

template <>
struct EnumNames<HardwarePrinterConnection> {
  static constexpr const char* typeName = "HardwarePrinterConnection";
  static constexpr std::array<const char*, 5> names{"bluetooth", "usb", "windows", "network", "simulator"};
};

template <>
struct EnumNames<HardwareScannerMode> {
  static constexpr const char* typeName = "HardwareScannerMode";
  static constexpr std::array<const char*, 3> names{"keyboardWedge", "camera", "manual"};
};

// The outcome of one print attempt.
struct HardwarePrintGatewayResult {
  bool ok = false;
  std::optional<QString> message;

  friend bool operator==(const HardwarePrintGatewayResult&, const HardwarePrintGatewayResult&) = default;
};

// Hands one receipt to the host's "storvella_pos/hardware_print" channel. The simulator
// connection answers ok without any call, so a counter without a printer can still
// work its queue. A failure the host reports, or a missing driver, comes back as a
// result that is not ok; anything else the messenger throws reaches the caller. The
// host prints off the window thread; the result arrives back on it.
class HardwarePrintGateway {
 public:
  static constexpr const char* driverUnavailableMessage = "Printer driver is not available on this platform.";

  // `messenger` may be null (no host): every real print then finds no driver.
  explicit HardwarePrintGateway(ChannelMessenger* messenger = nullptr) : messenger_(messenger) {}
  virtual ~HardwarePrintGateway() = default;

  // Prints with the profile's connection, name and address, not the ones stored in the job.
  QCoro::Task<HardwarePrintGatewayResult> printReceipt(LocalHardwareProfile profile, LocalPrintJob job);

  // The four texts of a "printReceipt" call.
  static StringMap printArguments(const LocalHardwareProfile& profile, const LocalPrintJob& job);

 protected:
  // One call of the host's print method; never reached for the simulator.
  virtual QCoro::Task<HardwarePrintGatewayResult> sendToHost(StringMap arguments);

 private:
  ChannelMessenger* messenger_;
};
