#pragma once

#include <QString>

// A new customer as the quick-add dialog or the customers screen gives it; texts are
// empty when not given and are trimmed by the rule that reads them.
struct CreateCustomerInput {
  QString name;
  QString phone;
  QString email;
  QString address;
  QString city;
  QString pincode;
  QString gstNumber;
  double openingBalance = 0;

  friend bool operator==(const CreateCustomerInput&, const CreateCustomerInput&) = default;
};
