/*
 * A core header that the billing feature of this tree includes.
 */
#pragma once
int a();
