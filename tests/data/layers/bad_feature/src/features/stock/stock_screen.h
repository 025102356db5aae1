/*
 * Gives the billing source of this tree another feature's header.
 */
#pragma once
class StockScreen {};
