// The program mmmil: one window converting millimetres and mils.
#include "main_window/Unit1.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  toolkit::Application application(argc, argv);
  application.Initialize();
  main_window::Form1 = &application.CreateForm<main_window::TForm1>();
  return application.Run();
}
