#pragma once

#include <QString>

// An invoice total in English words with Indian numbering (lakh, crore), as the tax
// invoice prints it: rounded to whole rupees, halves away from zero (paise are never
// spoken), "Zero rupees only" for nothing, else the words and " rupees only". There is
// no singular: 1 gives "One rupees only". A negative total never reaches it; one is
// spoken by its size.
QString amountInWords(double amount);

// A whole number of at least 0 in words: capitalised words, one space between them,
// no "and" and no hyphens; 0 gives the empty text. Beyond 99 crore the number of
// crores is itself spoken ("One Hundred Crore").
QString numberToWords(qint64 number);
