/*
 * Turns the configured support number and chat address into the texts and links a screen shows.
 * Both links and the display text start from supportPhoneDigits, so however the number is spelled
 * in the configuration, they agree.
 */
#include "core/support/storvella_support_config.h"

#include <QUrl>

#include "core/support/app_config.h"

QString StorvellaSupportConfig::supportPhoneDigits() {
  QString digits;
  for (const QChar c : AppConfig::supportPhone()) {
    // Compares with ASCII digits on purpose: QChar::isDigit would also let through digits of other
    // scripts.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  return digits;
}

QString StorvellaSupportConfig::supportPhoneDisplay() {
  const QString digits = supportPhoneDigits();
  // Twelve digits are the country code 91 and ten more, split five and five: "919876543210" is cut
  // into "98765" and "43210".
  if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
    return QStringLiteral("+91 %1 %2").arg(digits.mid(2, 5), digits.mid(7));
  return QStringLiteral("+") + digits;
}

QString StorvellaSupportConfig::supportPhoneLink() { return QStringLiteral("tel:+") + supportPhoneDigits(); }

QString StorvellaSupportConfig::whatsAppUrl(const QString& message) {
  // The URI-component set: letters, digits and - _ . ! ~ * ' ( ) stay, all else is
  // encoded, so "&", "=", "#" and "+" in a message cannot break the query.
  const QByteArray text = QUrl::toPercentEncoding(message, QByteArrayLiteral("!~*'()"));
  // No separator is added here, so the configured base address must end where the number is to
  // begin.
  return AppConfig::supportChatBaseUrl() + supportPhoneDigits() + QStringLiteral("?text=") +
         QString::fromLatin1(text);
}
