#pragma once

#include <QHash>
#include <QString>

// Screens are written in English and the English text is the key of every table:
// case, blanks and punctuation count, nothing is trimmed or folded. There are no
// placeholders; a text built from parts is either translated part by part or looked
// up whole (and then, as no table holds it, stays English).

// The translation of text in the language of languageCode ("hi", "mr" or "gu" after
// normalizeLanguageCode; anything else is English), or text itself when that
// language's table does not hold it. One hash probe; nothing is allocated beyond the
// returned (shared) text.
QString translateStorvella(const QString& text, const QString& languageCode);

// The table of a language code, normalised the same way; empty for English.
const QHash<QString, QString>& translationTable(const QString& languageCode);
