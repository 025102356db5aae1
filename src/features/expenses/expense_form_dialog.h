#pragma once

#include <QDialog>

#include <optional>

#include "core/values/clock.h"
#include "features/expenses/expense_form_state.h"

class CrashLogService;
class QLabel;
class QPushButton;
class SVButton;
class SVInput;

// The modal form of a new or an edited expense. It only collects and checks the
// entries; on a valid Save it is accepted and submission() holds the input to save.
class ExpenseFormDialog final : public QDialog {
  Q_OBJECT

 public:
  ExpenseFormDialog(const std::optional<ExpenseRow>& row, const Clock& clock, const CrashLogService& crashLog,
                    QWidget* parent);

  const ExpenseFormState& state() const { return state_; }
  const ExpenseFormState::Submission& submission() const { return submission_; }

 private:
  void save();
  void chooseDate();
  void showMethod();

  ExpenseFormState state_;
  ExpenseFormState::Submission submission_;
  const Clock& clock_;
  const CrashLogService& crashLog_;
  SVInput* amount_;
  SVInput* vendor_;
  SVInput* description_;
  SVButton* date_;
  QList<QPushButton*> chips_;
  QLabel* error_;
};

// "Delete " + label + " expense of " + amount + "?", asked before an expense goes.
QString deleteExpenseQuestion(const ExpenseRow& row);

// The confirmation before a delete: "Cancel" rejects, "Delete" accepts.
QDialog* makeDeleteExpenseDialog(const ExpenseRow& row, QWidget* parent);
