#pragma once

#include <string>
#include <string_view>

#include "raw_print_spooler.h"

// Two line feeds, then ESC/POS GS V 66 0: feed to the cutter and cut partially. The
// final zero is the command's parameter and goes to the printer.
inline constexpr char kReceiptTail[] = {0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00};

// Writes the receipt bytes plus the tail as one raw job on the queue. Returns false
// with the reason in `error` when the queue name is empty or a spooler step fails;
// whatever was opened is closed again in reverse order.
bool printRawReceipt(RawPrintSpooler& spooler, const std::u16string& queueName, std::string_view receipt,
                     std::string& error);
