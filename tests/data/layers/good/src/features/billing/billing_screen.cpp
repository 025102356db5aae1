#include <QString>
#include "core/a/a.h"
#include "features/billing/billing_state.h"
