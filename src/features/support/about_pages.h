#pragma once

#include <QString>
#include <QWidget>

#include "app/workspace_context.h"
#include "features/support/legal_content.h"

// The about page: what the product is, what it helps with, the policy pages and the
// two links that can be copied. It reads the stored session once when it is built,
// only for the cloud address those links name.
class AboutStorvellaPage : public QWidget {
  Q_OBJECT

 public:
  AboutStorvellaPage(const WorkspaceContext& context, QWidget* parent = nullptr);

  // The session's cloud address (the default one without a session or with a blank
  // address), and that address followed by "/about".
  const QString& websiteLink() const { return websiteLink_; }
  QString aboutLink() const { return websiteLink_ + QStringLiteral("/about"); }

  // The grey line at the foot of the page.
  static const QString kFooter;

 private:
  WorkspaceContext context_;
  QString websiteLink_;
};

// One policy document with a button that copies its whole text.
class LegalDocumentPage : public QWidget {
  Q_OBJECT

 public:
  LegalDocumentPage(LegalDocumentKind kind, QWidget* parent = nullptr);

  const LegalContent& content() const { return content_; }

 private:
  LegalContent content_;
};
