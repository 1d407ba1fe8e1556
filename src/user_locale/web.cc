// The user's decimal symbol in a web browser: the decimal symbol of numbers
// in the browser's first language (Intl.NumberFormat of the first of
// navigator.languages), as UTF-8.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "user_locale/user_locale.h"

namespace user_locale {
namespace {

// The symbol in a string of the C heap, empty when the browser names no
// language or cannot format for it.
EM_JS(char*, JsDecimalSymbol, (), {
  let symbol = "";
  try {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language;
    const parts = new Intl.NumberFormat(language).formatToParts(1.5);
    const decimal = parts.find(function (part) { return part.type === "decimal"; });
    if (decimal) symbol = decimal.value;
  } catch (error) {
    symbol = "";
  }
  const size = lengthBytesUTF8(symbol) + 1;
  const bytes = _malloc(size);
  stringToUTF8(symbol, bytes, size);
  return bytes;
});

}  // namespace

std::string UserDecimalSymbol() {
  char* bytes = JsDecimalSymbol();
  std::string symbol(bytes);
  std::free(bytes);
  return symbol;
}

}  // namespace user_locale
