#pragma once

#include <QString>

// A new customer as the billing quick-add and the customers screen enter it. Texts are
// empty when not given; the customer rule trims them itself.
struct CreateCustomerInput {
  QString name;
  QString phone;
  QString email;
  QString address;
  QString city;
  QString pincode;
  QString gstNumber;
  // Rupees the customer already owes.
  double openingBalance = 0;
};
