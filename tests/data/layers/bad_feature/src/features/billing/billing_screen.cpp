#include "features/stock/stock_screen.h"
