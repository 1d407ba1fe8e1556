// The decimal separator of the user's decimal symbol, for the window and the
// command line alike.
#include "number_text/number_text.h"
#include "user_locale/user_locale.h"

namespace user_locale {

char UserDecimalSeparator() { return number_text::DecimalSeparatorOf(UserDecimalSymbol()); }

}  // namespace user_locale
