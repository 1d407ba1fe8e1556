// The program mmmil: one window converting millimetres and mils.
#include "main_window/Unit1.h"
#include "toolkit/window.h"

int main(int argc, char** argv) {
  toolkit::Application application(argc, argv, MMMIL_APP_ID);
  main_window::TForm1 form(application);
  return application.Run();
}
