// The page mmmil for web browsers: the window TForm1 on the toolkit's web
// backend. main makes the window and shows it; the runtime stays, and the
// page's events reach the window from then on, so the objects live as long
// as the page.
#include "main_window/Unit1.h"
#include "toolkit/window.h"

int main() {
  static toolkit::Application application(0, nullptr);
  static main_window::TForm1 form(application);
  return application.Run();
}
