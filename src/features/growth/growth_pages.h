#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "features/growth/growth_state.h"
#include "features/growth/marketing_state.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SVButton;
class SVInput;
class SettingsNotices;

// A figure of a growth page: an info card 190 wide titled with the value over its label.
QWidget* cloudMetricCard(const QString& label, const QString& value, const QString& icon, const QColor& color,
                         QWidget* parent = nullptr);

// WhatsApp campaigns: offer type, message, audience, preview, and saving into the sync
// queue (optionally backing up at once). A cashier sees the refusal card.
class MarketingPage final : public QWidget {
  Q_OBJECT

 public:
  MarketingPage(const WorkspaceContext& context, QWidget* parent = nullptr);

  const MarketingState& state() const { return state_; }
  // Reads the audience again (also after a save), over the next turns of the loop.
  void load();
  // Saves the shown campaign; with `sendNow`, checks the internet first and uploads after.
  void queueCampaign(bool sendNow);

 private:
  QCoro::Task<void> saveCampaign(bool sendNow);
  void loadAudience(const QString& businessName, const QString& categoryLabel, bool connected);
  QWidget* buildSetup();
  QWidget* buildCustomers();
  QWidget* buildPreview();
  // Everything but the list, from the state.
  void refresh();
  void refreshList();
  void fitList();
  void setMessageText(const QString& text);

  WorkspaceContext context_;
  MarketingState state_;
  SettingsNotices* notices_ = nullptr;
  QList<QPushButton*> chips_;
  QList<QPushButton*> segments_;
  SVButton* suggested_ = nullptr;
  SVInput* message_ = nullptr;
  QLabel* counter_ = nullptr;
  // The values of "Eligible customers", "No purchase 30 days" and "Selected now".
  QList<QLabel*> metricValues_;
  SVInput* search_ = nullptr;
  QScrollArea* listScroll_ = nullptr;
  QWidget* listBox_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* preview_ = nullptr;
  SVButton* save_ = nullptr;
  SVButton* sendNow_ = nullptr;
  QLabel* offlineNote_ = nullptr;
  bool settingMessage_ = false;
};

// Readiness for suggestions and the four tiles that copy the suggestions link.
class AiInsightsPage final : public QWidget {
  Q_OBJECT

 public:
  AiInsightsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  const AiInsightsFacts& facts() const { return facts_; }

 private:
  WorkspaceContext context_;
  AiInsightsFacts facts_;
};

// Refer & Earn and Rewards & Payouts: owner-only, read from the cloud each time they open.
class ReferEarnPage final : public QWidget {
  Q_OBJECT

 public:
  ReferEarnPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  CloudPanelStatus status() const { return status_; }
  // Draws a load's outcome: the data panels, or the not-connected panel when it is empty.
  void showData(const ReferralPanelData& data);

 private:
  void showFailure(const QString& message);
  void replace(QWidget* content);

  WorkspaceContext context_;
  LoadGuard load_;
  CloudPanelStatus status_ = CloudPanelStatus::loading;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
};

class RewardsPage final : public QWidget {
  Q_OBJECT

 public:
  RewardsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  CloudPanelStatus status() const { return status_; }
  // Draws a load's outcome: the data panels, or the not-connected panel when it is empty.
  void showData(const WalletPanelData& data);

 private:
  void showFailure(const QString& message);
  void replace(QWidget* content);

  WorkspaceContext context_;
  LoadGuard load_;
  CloudPanelStatus status_ = CloudPanelStatus::loading;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
};
