#pragma once

#include <QWidget>

#include <QCoroTask>

#include "app/workspace_context.h"
#include "features/support/help_support_state.h"

class QVBoxLayout;

// The help and support page: FAQs with search, contact links, the support e-mail and
// bug report forms (sent to the cloud when the session allows, else copied), the rating
// form and the system status. It reads the local state and the crash log once when it
// is built; its layout follows its own width.
class HelpSupportPage : public QWidget {
  Q_OBJECT

 public:
  HelpSupportPage(const WorkspaceContext& context, QWidget* parent = nullptr);

  const HelpSupportState& state() const { return state_; }
  bool isWideLayout() const { return wide_; }

  void selectSection(HelpSupportSection section);
  void submitEmail();
  void submitBug();
  void submitRating();
  void copySupportDetails();
  void copyChatLink();
  void copyPhoneLink();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load();
  void rebuild();
  QWidget* banner();
  QWidget* menuPanel();
  QWidget* contactPanel();
  QWidget* menuRow(const QString& key, const QString& icon, const QString& label, const QColor& accent,
                   bool selected, std::function<void()> onTap);
  QList<QWidget*> faqPanels();
  void refillFaqs();
  QWidget* statusPanel();
  QWidget* emailPanel();
  QWidget* bugPanel();
  QWidget* ratePanel();
  QWidget* activeSection();
  void pickScreenshot();
  void sendOrCopy(SupportSubmit step, const QString& path, Json (HelpSupportState::*body)() const,
                  QString (HelpSupportState::*payload)() const, const QString& copiedText,
                  void (HelpSupportState::*finish)(SupportOutcome));
  std::optional<LocalCloudSession> storedSession() const;

  WorkspaceContext context_;
  HelpSupportState state_;
  bool wide_ = false;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  QVBoxLayout* faqList_ = nullptr;
};
