/*
 * A core source that includes a header from features.
 */
#include "features/billing/billing_screen.h"
int a();
