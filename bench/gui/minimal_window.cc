// The minimal Qt 6 program with mmmil's widgets: the reference for start-up
// time and memory.
#include <QApplication>

#include "minimal_form.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  bench::MinimalForm form;
  form.window.show();
  form.mm->setFocus();
  form.mm->selectAll();
  return application.exec();
}
