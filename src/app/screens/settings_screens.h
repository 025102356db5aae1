#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The settings pages inside the sample shell: business, invoices and payments, credit
// reminders, notification preferences (with preferences read, and without a cloud
// connection), language, and data and backup, each for the owner and, where a page
// refuses roles, for a refused one.
QList<ScreenEntry> settingsScreens();
