#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "core/billing/create_customer_input.h"

class QLabel;
class SVInput;

// Adds a customer in the middle of a sale with a name and a phone number only. It
// checks both and closes (accepted) with the new customer's input; the billing state
// stores it. The party label is "Client" on the service template, else "Customer".
class InlineCustomerDialog : public QDialog {
  Q_OBJECT

 public:
  // The fields are kContentWidth wide over a window of kWideWindow or more; over a
  // narrower one the dialog keeps kWindowInset from each side and its fields fit in.
  static constexpr int kContentWidth = 420;
  static constexpr int kWideWindow = 480;
  static constexpr int kWindowInset = 12;

  InlineCustomerDialog(const QString& partyLabel, QWidget* parent = nullptr);

  // Set once Save passed the checks.
  const std::optional<CreateCustomerInput>& result() const { return result_; }
  std::optional<QString> errorText() const { return errorText_; }
  // The first failing check's text, none when both pass (both are trimmed first).
  static std::optional<QString> check(const QString& name, const QString& phone);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submit();
  void fitWindow();

  SVInput* name_;
  SVInput* phone_;
  QLabel* error_;
  std::optional<QString> errorText_;
  std::optional<CreateCustomerInput> result_;
};
