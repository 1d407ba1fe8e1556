/*
 * Reduces the regional decimal symbol to one char, falling back to a point when it is empty or
 * longer.
 */
#include "number_text/number_text.h"

namespace number_text {

char DecimalSeparatorOf(std::string_view symbol) { return symbol.size() == 1 ? symbol[0] : '.'; }

}  // namespace number_text
