#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/toolkit/guarded_task.h"
#include "app/workspace_context.h"
#include "core/cloud/cloud_account_records.h"
#include "core/offline/local_profiles.h"
#include "core/offline/local_records.h"
#include "features/settings/settings_forms.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QVBoxLayout;
class SVButton;
class SVInput;
class SettingsNotices;
class SettingsPage;

// The pages of the settings group. Each is built by the shell for its module with the
// workspace context, and shows the refusal card instead of itself to a role the role
// table refuses. The form pages load the stored business profile when created, fill
// their form once from it, and save the whole profile through the facade.

// Shows a business image (logo, signature) from a local file or an https address. A
// local file passes the picker's size and content checks before it is read; other
// addresses are never fetched. What cannot be shown shows the fallback.
class BusinessImagePreview : public QWidget {
  Q_OBJECT

 public:
  // `fallbackText` empty: the pale square with an image icon; else that sentence.
  BusinessImagePreview(const QString& source, QSize size, const QString& fallbackText,
                       QWidget* parent = nullptr);

  bool showsImage() const { return showsImage_; }
  QLabel* label() const { return label_; }

 private:
  void showFallback();
  void showBytes(const QByteArray& bytes);

  QLabel* label_;
  QSize size_;
  QString fallbackText_;
  bool showsImage_ = false;
};

class BusinessSettingsPage : public QWidget {
  Q_OBJECT

 public:
  BusinessSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  const settings_forms::BusinessSettingsForm& form() const { return form_; }
  void save();

 private:
  void load();
  void fillInputs();
  void readInputs();
  void showProgress();

  WorkspaceContext context_;
  std::optional<LocalBusinessProfile> loaded_;
  settings_forms::BusinessSettingsForm form_;
  bool filled_ = false;
  SettingsPage* page_;
  QWidget* progress_ = nullptr;
  QVBoxLayout* progressSlot_ = nullptr;
  SettingsNotices* notices_;
  QList<std::pair<QString, SVInput*>> inputs_;
  QWidget* stateSlot_ = nullptr;
  SVButton* save_ = nullptr;
};

class InvoicePaymentSettingsPage : public QWidget {
  Q_OBJECT

 public:
  InvoicePaymentSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  const settings_forms::PaymentMethodsForm& methods() const { return methods_; }
  // Where picked images are copied; the documents folder's "business_assets" by default.
  void setAssetsFolder(const QString& folder) { assetsFolder_ = folder; }
  void save();
  QCoro::Task<void> pickAsset(bool logo);

 private:
  void load();
  void fill();
  void rebuild();
  QWidget* methodsEditor();
  QWidget* assetEditor(bool logo);
  QWidget* receiptPreview();

  WorkspaceContext context_;
  std::optional<LocalBusinessProfile> loaded_;
  settings_forms::PaymentMethodsForm methods_;
  QString upiId_, logoUrl_, signatureUrl_;
  bool filled_ = false;
  bool saving_ = false;
  QString assetsFolder_;
  SettingsPage* page_ = nullptr;
  SettingsNotices* notices_ = nullptr;
  SVButton* save_ = nullptr;
};

class CreditReminderSettingsPage : public QWidget {
  Q_OBJECT

 public:
  CreditReminderSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  const settings_forms::ReminderForm& form() const { return form_; }
  void save();

 private:
  void load();
  void rebuild();

  WorkspaceContext context_;
  std::optional<LocalBusinessProfile> loaded_;
  settings_forms::ReminderForm form_;
  bool filled_ = false;
  bool saving_ = false;
  SettingsPage* page_ = nullptr;
  SettingsNotices* notices_ = nullptr;
  SVButton* save_ = nullptr;
};

class NotificationSettingsPage : public QWidget {
  Q_OBJECT

 public:
  NotificationSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  const std::optional<CloudNotificationPreferences>& preferences() const { return edited_; }
  void save();
  // Replaces the edited preferences (an absent time becomes its default) and redraws.
  void update(const CloudNotificationPreferences& preferences);

 private:
  QCoro::Task<CloudNotificationPreferences> fetch();
  void showUnavailable();
  void rebuild();
  void pickTime(bool start);

  WorkspaceContext context_;
  LoadGuard load_;
  std::optional<CloudNotificationPreferences> edited_;
  LocalCloudSession session_;
  bool saving_ = false;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  SVButton* save_ = nullptr;
};

class LanguageSettingsPage : public QWidget {
  Q_OBJECT

 public:
  LanguageSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);
  QString selected() const { return selected_; }
  void choose(const QString& code);
  void save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  // Side by side on a panel of 760 px and more, the button under the dropdown below.
  void arrange();

  WorkspaceContext context_;
  QString selected_ = QStringLiteral("en");
  bool filled_ = false;
  QComboBox* dropdown_ = nullptr;
  SVButton* save_ = nullptr;
  SettingsNotices* notices_ = nullptr;
  QWidget* panel_ = nullptr;
  QBoxLayout* row_ = nullptr;
};

class DataBackupSettingsPage : public QWidget {
  Q_OBJECT

 public:
  DataBackupSettingsPage(const WorkspaceContext& context, QWidget* parent = nullptr);

 private:
  // The backup status tile from a fresh summary of the queue.
  void showStatus();

  WorkspaceContext context_;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> status_;
};
