/*
 * Holds the wording of the three policy documents in code and turns a document into plain text for
 * copying. legalContent builds a new value at each call, and copyText works on that value alone.
 */
#include "features/support/legal_content.h"

#include <QStringList>

#include "core/support/app_config.h"

QString LegalContent::copyText() const {
  QStringList parts{title};
  // Heading and body form one part, so the blank line of the join falls only between parts: title,
  // blank line, heading, body, blank line, heading, body.
  for (const LegalSection& section : sections)
    parts.append(section.heading + QLatin1Char('\n') + section.body);
  return parts.join(QStringLiteral("\n\n"));
}

LegalContent legalContent(LegalDocumentKind kind) {
  switch (kind) {
    case LegalDocumentKind::terms:
      return {
          QStringLiteral("Terms of Use"),
          QStringLiteral("Use of service, security, and availability"),
          {{QStringLiteral("Use of service"),
            QStringLiteral("You agree to use Storvella only for lawful business purposes and to keep account "
                           "credentials secure.")},
           {QStringLiteral("Availability"),
            QStringLiteral(
                "We aim to keep the service available, but maintenance and third-party failures can "
                "affect uptime.")}}};
    case LegalDocumentKind::privacy:
      return {
          QStringLiteral("Privacy Policy"),
          QStringLiteral("Information collection, usage, and protection"),
          {{QStringLiteral("Information we collect"),
            QStringLiteral(
                "We collect account, business, and operational data needed to provide the service.")},
           {QStringLiteral("How we use it"),
            QStringLiteral("The information is used to operate the product, improve reliability, and support "
                           "your account.")}}};
    // Leaves the switch for the return below it, which therefore also answers a value outside the
    // enum.
    case LegalDocumentKind::refund: break;
  }
  // This document has no subtitle, so a reader of the field must allow for an empty optional.
  return {QStringLiteral("Refund Policy"),
          std::nullopt,
          {{QStringLiteral("Support contact"), QStringLiteral("For billing or refund questions, contact ") +
                                                   AppConfig::supportEmail() + QLatin1Char('.')}}};
}
