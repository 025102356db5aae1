/*
 * Gives the core source of this tree a features header.
 */
#pragma once
class BillingScreen {};
