#pragma once

#include <QList>
#include <QString>

#include <optional>

// The three policy documents the counter carries with it, so they read the same with
// or without a network.
enum class LegalDocumentKind { terms, privacy, refund };

struct LegalSection {
  QString heading;
  QString body;
};

struct LegalContent {
  QString title;
  std::optional<QString> subtitle;
  QList<LegalSection> sections;

  // The title, then each section's heading and body on consecutive lines, the parts
  // separated by an empty line; no line break at the end.
  QString copyText() const;
};

// The document of `kind`; the refund policy names the configured support e-mail address.
LegalContent legalContent(LegalDocumentKind kind);
