#pragma once

#include <QFrame>
#include <QWidget>

#include <functional>

#include "features/billing/billing_workspace_state.h"

class BillingScanField;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class SVButton;
class SVIconButton;
class SVInput;
class TimerScheduler;

// The catalogue side of a new bill: the scan row, its status line, the search field
// and one tile per found item. Tiles follow the state; the fields stay put so typing
// keeps its focus.
class BillingCatalogPicker : public QWidget {
  Q_OBJECT

 public:
  BillingCatalogPicker(BillingWorkspaceState& state, TimerScheduler& scheduler, QWidget* parent = nullptr);

  BillingScanField* scanField() const { return scanField_; }
  SVInput* searchField() const { return search_; }
  void refresh();

 private:
  BillingWorkspaceState& state_;
  QLabel* title_;
  BillingScanField* scanField_;
  QLabel* scanStatus_;
  SVInput* search_;
  QVBoxLayout* tiles_;
};

// One item of the catalogue; only its price button adds it.
class BillingCatalogTile : public QFrame {
  Q_OBJECT

 public:
  BillingCatalogTile(const BillingCatalogItem& item, double inCart, std::function<void()> add,
                     QWidget* parent = nullptr);
};

// One cart line: its name and gross, the quantity stepper, the rate field and the
// remove button. Controls narrower than 390 px put the rate and remove on a second row.
class BillingCartLineTile : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kOneRowWidth = 390;
  static constexpr int kPadding = 12;

  BillingCartLineTile(BillingWorkspaceState& state, int index, QWidget* parent = nullptr);
  bool controlsInOneRow() const { return oneRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool oneRow);

  QWidget* stepper_;
  SVInput* rate_;
  SVIconButton* remove_;
  QGridLayout* controls_;
  bool oneRow_ = false;
  bool arranged_ = false;
};

// The checkout side: customers, the cart, discount, payment, credit fields, amounts,
// the error line and Save.
class BillingCheckoutPanel : public QWidget {
  Q_OBJECT

 public:
  BillingCheckoutPanel(BillingWorkspaceState& state, std::function<void()> addCustomer,
                       std::function<void()> save, QWidget* parent = nullptr);

  void refresh();
  // Only the amounts (the discount is typed).
  void refreshAmounts();

 private:
  void refreshCart();

  BillingWorkspaceState& state_;
  // The cart lines the tiles show, in their order; none while the empty state shows.
  QList<BillingCartLine> shownLines_;
  QWidget* emptyCart_ = nullptr;
  SVInput* customerSearch_;
  QWidget* customers_;
  QLabel* cartCount_;
  QLabel* cartTotal_;
  QVBoxLayout* cart_;
  SVInput* discount_;
  QWidget* methods_;
  QWidget* credit_;
  SVInput* dueDate_;
  SVInput* notes_;
  QVBoxLayout* amounts_;
  QLabel* error_;
  SVButton* save_;
};
