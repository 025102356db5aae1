/*
 * Builds a small dialog with a name field, a phone field and a hidden error line, and sizes it to
 * the window below on each show. Save runs submit(), which trims both texts and passes them to
 * check(). A failing check shows its text and leaves the dialog open, while a pass stores the new
 * customer's input and accepts. Cancel rejects and leaves the stored input as it was, so a caller
 * reads it after acceptance.
 */
#include "features/billing/inline_customer_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/language_scope.h"
#include "app/kit/sv_button.h"
#include "app/kit/sv_input.h"

InlineCustomerDialog::InlineCustomerDialog(const QString& partyLabel, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("inlineCustomerDialog"));
  // The words are joined before the call, so svT gets the whole phrase, such as "Add Customer".
  const QString title = svT(parent, QStringLiteral("Add ") + partyLabel);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);

  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("customerDialogTitle"));
  heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 500;"));
  layout->addWidget(heading);

  name_ = new SVInput(
      {.label = svT(parent, partyLabel + QStringLiteral(" name")), .prefixIcon = QStringLiteral("person")},
      this);
  name_->setObjectName(QStringLiteral("customerName"));
  layout->addWidget(name_);

  // Digits only: anything else typed or pasted is dropped.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  // The pattern sets no length, so "98765" can be typed here; check() turns it down on Save.
  phone_ = new SVInput({.label = svT(parent, QStringLiteral("Phone")),
                        .prefixIcon = QStringLiteral("phone"),
                        .validator = digits},
                       this);
  phone_->setObjectName(QStringLiteral("customerPhone"));
  layout->addWidget(phone_);

  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("customerDialogError"));
  error_->setStyleSheet(QStringLiteral("font-size: 14px; color: #EF4444;"));
  // A hidden label takes no room in the layout, so the gap for the error appears with the first
  // failed Save.
  error_->hide();
  layout->addWidget(error_);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new SVButton(
      svT(parent, QStringLiteral("Cancel")), [this] { reject(); }, {.variant = SVButtonVariant::ghost}, this);
  cancel->setObjectName(QStringLiteral("customerDialogCancel"));
  auto* save = new SVButton(
      svT(parent, QStringLiteral("Save")), [this] { submit(); }, {}, this);
  save->setObjectName(QStringLiteral("customerDialogSave"));
  // Enter in a field does not save.
  cancel->setAutoDefault(false);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press one of
  // them. A button added here needs the same call.
  save->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(save);
  layout->addLayout(actions);
}

void InlineCustomerDialog::showEvent(QShowEvent* event) {
  // The size is settled before the base class handles the show, because QDialog places itself by
  // its size at that point.
  fitWindow();
  QDialog::showEvent(event);
}

void InlineCustomerDialog::fitWindow() {
  // The window the dialog opens over; without one it has the wide layout.
  const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const int windowWidth = over != nullptr ? over->width() : kWideWindow;
  const QMargins margins = layout()->contentsMargins();
  // Over a window 400 wide this leaves 400 - 24 - 24 - 24 = 328 for the fields.
  const int fitting = windowWidth - 2 * kWindowInset - margins.left() - margins.right();
  // The phone field and the rest follow the name field's width.
  name_->setFixedWidth(windowWidth >= kWideWindow ? kContentWidth : std::max(0, fitting));
  adjustSize();
}

// The name is tested first, so when both are wrong the user sees the name message and meets the
// phone message on the next Save.
std::optional<QString> InlineCustomerDialog::check(const QString& rawName, const QString& rawPhone) {
  // Ten digits starting with 6 to 9: "9876543210" matches, "5876543210" and a number with a
  // leading country code do not.
  static const QRegularExpression mobile(QStringLiteral("^[6-9][0-9]{9}$"));
  const QString name = rawName.trimmed();
  const QString phone = rawPhone.trimmed();
  if (name.size() < 2) return QStringLiteral("Enter customer name.");
  if (!mobile.match(phone).hasMatch()) return QStringLiteral("Enter a valid 10-digit phone.");
  return std::nullopt;
}

void InlineCustomerDialog::submit() {
  const QString name = name_->text().trimmed();
  const QString phone = phone_->text().trimmed();
  // Overwritten on each Save, so a pass also clears the error text of an earlier try.
  errorText_ = check(name, phone);
  if (errorText_) {
    error_->setText(*errorText_);
    error_->show();
    return;
  }
  // Stored before accept(), since accept() notifies listeners that may read result() at once. The
  // fields not named here keep their defaults: empty texts and a zero opening balance.
  result_ = CreateCustomerInput{.name = name, .phone = phone};
  accept();
}
