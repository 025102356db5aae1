#pragma once

#include <QString>

// Where a shop owner reaches support. The chat address and the number are
// configuration (AppConfig::supportChatBaseUrl, AppConfig::supportPhone).
class StorvellaSupportConfig {
 public:
  // The support number as digits only, country code first and no "+" ("+91 98765
  // 43210" gives "919876543210").
  static QString supportPhoneDigits();

  // The number as people read it: "+91 98765 43210" for an Indian mobile number, else
  // "+" and the digits.
  static QString supportPhoneDisplay();
  // "tel:+" and the digits: the link a phone or dialler opens.
  static QString supportPhoneLink();

  // The click-to-chat link that opens a chat with support, the message filled in:
  // chat base address, the number's digits, "?text=" and the message encoded as a
  // URI component (UTF-8; a blank gives %20, a comma %2C).
  static QString whatsAppUrl(const QString& message);
};
