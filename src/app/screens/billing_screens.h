#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The billing counter over the sample shop: an empty bill, a bill with a cart, one with
// credit chosen, and the invoice history (table or list by the drawn width).
QList<ScreenEntry> billingScreens();
