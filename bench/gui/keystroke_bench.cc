// The cost of one keystroke in the millimetre field, event delivery and
// repainting included, under Qt's offscreen platform: mmmil's window (the
// toolkit's key route, the converter, the setting of the other field)
// against the same widgets in plain Qt converting the obvious way (toDouble,
// divide, QString::number) on every change of the first field.
//
// Usage: keystroke_bench mmmil|minimal KEYSTROKES
// Prints the mean CPU time of one keystroke in microseconds.
#include <time.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "main_window/Unit1.h"
#include "minimal_form.h"
#include "toolkit/qt/testing.h"
#include "toolkit/window.h"

namespace {

// CPU time of the process: other programs on the machine do not count.
double CpuMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Types "5" and Backspace in turn into the focused field of window; both
// change the text, so every keystroke converts and repaints.
double MicrosecondsPerKeystroke(QWidget* window, int keystrokes) {
  QWindow* handle = window->windowHandle();
  for (int i = 0; i < 200; ++i) {  // warm-up
    QTest::keyClick(handle, i % 2 == 0 ? Qt::Key_5 : Qt::Key_Backspace);
  }
  const double start = CpuMicroseconds();
  for (int i = 0; i < keystrokes; ++i) {
    QTest::keyClick(handle, i % 2 == 0 ? Qt::Key_5 : Qt::Key_Backspace);
  }
  QApplication::processEvents();
  return (CpuMicroseconds() - start) / keystrokes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s mmmil|minimal KEYSTROKES\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int keystrokes = std::atoi(argv[2]);
  double result = 0;
  if (std::strcmp(argv[1], "mmmil") == 0) {
    char* program[] = {argv[0], nullptr};
    toolkit::Application application(1, program);
    main_window::TForm1 form(application);
    toolkit::testing::Show(form.window());
    QWidget* window = toolkit::testing::WidgetOf(form.window());
    if (!QTest::qWaitForWindowActive(window)) return 1;
    result = MicrosecondsPerKeystroke(window, keystrokes);
  } else {
    int count = 1;
    QApplication application(count, argv);
    bench::MinimalForm form;
    QObject::connect(form.mm, &QLineEdit::textChanged, form.mil, [&form](const QString& text) {
      form.mil->setText(QString::number(text.toDouble() / 0.0254, 'f', 2));
    });
    form.window.show();
    form.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&form.window)) return 1;
    form.mm->setFocus();
    form.mm->selectAll();
    result = MicrosecondsPerKeystroke(&form.window, keystrokes);
  }
  std::printf("%.2f\n", result);
  return 0;
}
