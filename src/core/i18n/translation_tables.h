#pragma once

#include <QHash>
#include <QString>

// The constant translation tables, built once on first use and never changed.
// English has no table: an English text is its own translation.
const QHash<QString, QString>& hindiTranslations();
const QHash<QString, QString>& marathiTranslations();
const QHash<QString, QString>& gujaratiTranslations();
