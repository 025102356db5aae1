/*
 * Picks a table by normalised language code and looks the text up in it, falling back to the text
 * itself.
 */
#include "core/i18n/translations.h"

#include "core/i18n/translation_tables.h"
#include "core/support/text_routines.h"

const QHash<QString, QString>& translationTable(const QString& languageCode) {
  // Static because the function returns a reference; as it is empty, an English look-up misses and
  // the text comes back unchanged.
  static const QHash<QString, QString> english;
  // A code that is already normal ("hi") comes back shared, so this allocates nothing.
  const QString code = normalizeLanguageCode(languageCode);
  if (code == QLatin1StringView("hi")) return hindiTranslations();
  if (code == QLatin1StringView("mr")) return marathiTranslations();
  if (code == QLatin1StringView("gu")) return gujaratiTranslations();
  return english;
}

QString translateStorvella(const QString& text, const QString& languageCode) {
  const QHash<QString, QString>& table = translationTable(languageCode);
  const auto found = table.constFind(text);
  return found == table.cend() ? text : *found;
}
