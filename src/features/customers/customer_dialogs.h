#pragma once

#include <QDialog>
#include <QList>

#include <optional>

#include "core/billing/create_customer_input.h"
#include "core/customers/customer_records.h"

class QButtonGroup;
class QLabel;
class QVBoxLayout;
class SVInput;

// The frame both dialogs share: a white rounded dialog of a given width (the window's
// width when that is narrower), a title, scrolling fields, a red error line and the
// "Cancel" and "Save" actions.
class CustomerFormDialog : public QDialog {
  Q_OBJECT

 public:
  QLabel* errorLabel() const { return error_; }

 protected:
  CustomerFormDialog(int width, QWidget* parent);
  // Builds the frame once the subclass has added its fields to fieldsLayout().
  void finish(const QString& title);
  QVBoxLayout* fieldsLayout() const { return fields_; }
  void showError(const QString& message);
  // "Save": check, then accept() or showError().
  virtual void save() = 0;

  // A one-line field whose label goes through svT.
  SVInput* addField(const QString& objectName, const QString& label, const QString& allowed = {},
                    int maxLength = 0, int lines = 1, const QString& text = {});

 private:
  int width_;
  QVBoxLayout* fields_;
  QLabel* error_ = nullptr;
};

// "Add Customer" (or "Add Client"): the new customer's details and opening balance.
class CreateCustomerDialog final : public CustomerFormDialog {
  Q_OBJECT

 public:
  CreateCustomerDialog(const QString& recordLabel, QWidget* parent);

  // What "Save" accepted: the texts as typed and the opening balance read as a number.
  const std::optional<CreateCustomerInput>& result() const { return result_; }

 protected:
  void save() override;

 private:
  SVInput* name_;
  SVInput* phone_;
  SVInput* email_;
  SVInput* address_;
  SVInput* city_;
  SVInput* pincode_;
  SVInput* gst_;
  SVInput* opening_;
  std::optional<CreateCustomerInput> result_;
};

// "Collect payment" for one customer, checked against the balance as it was loaded.
class RecordPaymentDialog final : public CustomerFormDialog {
  Q_OBJECT

 public:
  RecordPaymentDialog(const CustomerCreditRow& row, QWidget* parent);

  const std::optional<RecordCustomerPaymentInput>& result() const { return result_; }
  LocalPaymentMethod selectedMethod() const { return method_; }

 protected:
  void save() override;

 private:
  CustomerCreditRow row_;
  SVInput* amount_;
  SVInput* notes_;
  LocalPaymentMethod method_ = LocalPaymentMethod::cash;
  std::optional<RecordCustomerPaymentInput> result_;
};
