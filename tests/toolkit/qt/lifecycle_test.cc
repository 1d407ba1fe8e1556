// The program's run from Application::Run to its end, under the offscreen
// platform: each way of ending returns exit code 0, the handler that asked
// for the end runs to its end, and no handler runs after the loop.
//
// Each test runs the loop to its end, which happens once in a process: CTest
// runs every test in a process of its own, and a test that finds the loop
// already ended fails instead of checking what an earlier test did.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "main_window/Unit1.h"
#include "toolkit/qt/testing.h"
#include "toolkit/window.h"

namespace {

using main_window::TForm1;

toolkit::Application* g_application = nullptr;

bool EndRequested() { return toolkit::testing::EndRequested(*g_application); }
bool HandlersClosed() { return toolkit::testing::HandlersClosed(*g_application); }

// Counts the changes, entries and Escape characters that reach the form, and
// hands every event on to it; key_down, when set, takes the key-downs instead.
class Counter final : public toolkit::WindowEvents {
 public:
  explicit Counter(TForm1& form) : form_(form) {}
  void KeyDown(std::uint16_t& key) override {
    if (key_down) {
      key_down(key);
    } else {
      form_.KeyDown(key);
    }
  }
  void KeyPress(int field, char& key) override {
    if (key == 27) ++escapes_pressed;
    form_.KeyPress(field, key);
  }
  void Changed(int field) override {
    ++handlers_run;
    if (fail_on_change) throw std::runtime_error("Cannot change");
    form_.Changed(field);
  }
  void Entered(int field) override {
    ++handlers_run;
    form_.Entered(field);
  }
  void RegionalSettingsChanged() override { form_.RegionalSettingsChanged(); }

  std::function<void(std::uint16_t&)> key_down;
  bool fail_on_change = false;
  int handlers_run = 0;
  int escapes_pressed = 0;

 private:
  TForm1& form_;
};

class LifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HandlersClosed())
        << "the loop has already ended in this process: run one test per process";
    form = std::make_unique<TForm1>(*g_application);
    counter = std::make_unique<Counter>(*form);
    toolkit::testing::Observe(form->window(), *counter);
  }

  // Runs the loop; once the window is up, does `end`. Checks that `end` ran
  // inside the running loop, before any end request, and that the loop ended
  // after it; a loop that goes on fails the test after ten seconds.
  int RunAndThen(std::function<void()> end) {
    bool end_ran = false;
    QTimer watchdog;  // its timers go with it, should the loop never run
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "the loop did not end";
      QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, &watchdog, [&] {
      if (!QTest::qWaitForWindowActive(Widget())) ADD_FAILURE() << "no window";
      EXPECT_FALSE(EndRequested()) << "the end was requested before `end`";
      EXPECT_FALSE(HandlersClosed());
      end();
      end_ran = true;
      watchdog.start(10000);
    });
    const int exit_code = g_application->Run();
    EXPECT_TRUE(end_ran) << "the loop ended without running `end`";
    return exit_code;
  }

  QWidget* Widget() { return toolkit::testing::WidgetOf(form->window()); }
  QWindow* Window() { return Widget()->windowHandle(); }

  std::unique_ptr<TForm1> form;
  std::unique_ptr<Counter> counter;
};

TEST_F(LifecycleTest, EscapeEndsTheLoopAfterTheHandlerHasRunToItsEnd) {
  bool handler_finished = false;
  counter->key_down = [this, &handler_finished](std::uint16_t& key) {
    form->KeyDown(key);
    handler_finished = EndRequested();
  };
  int runs_at_escape = -1;
  const int exit_code = RunAndThen([&] {
    QTest::keyClick(Window(), Qt::Key_Escape);
    runs_at_escape = counter->handlers_run;
    // Waiting keys and focus moves after the request reach no handler.
    QTest::keyClick(Window(), Qt::Key_Tab);
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(handler_finished);
  // The loop takes the request after the event that made it: the Escape
  // key's character still reaches KeyPress.
  EXPECT_EQ(counter->escapes_pressed, 1);
  EXPECT_TRUE(HandlersClosed());
  EXPECT_EQ(counter->handlers_run, runs_at_escape);
  // Nor does anything after the loop, until the window is destroyed.
  QTest::keyClick(Window(), Qt::Key_5);
  form->window().SetText(main_window::kEdit_mm, "7");
  EXPECT_EQ(counter->handlers_run, runs_at_escape);
}

TEST_F(LifecycleTest, ClosingTheWindowEnds) {
  EXPECT_EQ(RunAndThen([this] { Widget()->close(); }), 0);
  EXPECT_TRUE(EndRequested());
  EXPECT_TRUE(HandlersClosed());
}

// Log-off and shut-down (SIGTERM, SIGHUP) and Ctrl+C in the terminal
// (SIGINT) end the loop in order, as Escape does.
class SignalTest : public LifecycleTest, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(EndSignals, SignalTest, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_P(SignalTest, EndsInOrder) {
  const int end_signal = GetParam();
  EXPECT_EQ(RunAndThen([end_signal] { raise(end_signal); }), 0);
  EXPECT_TRUE(EndRequested());
  EXPECT_TRUE(HandlersClosed());
}

// A handler that fails before the loop runs (while the program sets up its
// window) shows the error box; the window then runs as usual.
TEST_F(LifecycleTest, FailureBeforeTheLoopIsReportedAndTheWindowStillRuns) {
  QString text;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      box->accept();
    }
  });
  counter->fail_on_change = true;
  form->window().SetText(main_window::kEdit_mm, "5");
  EXPECT_EQ(text, "Cannot change.");
  counter->fail_on_change = false;
  std::string mil;
  char separator = 0;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(Widget()));
    mil = form->window().Text(main_window::kEdit_mil);
    separator = form->DecimalSeparator();
    Widget()->close();
  });
  EXPECT_EQ(g_application->Run(), 0);
  // Entering the millimetre field at the first activation converted its "5".
  EXPECT_EQ(mil, std::string("196") + separator + "85");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The signal tests need the end signals as a terminal session has them: a
  // shell that ran the tests in the background would have SIGINT ignored,
  // and the program keeps an ignored signal ignored.
  for (const int end_signal : {SIGTERM, SIGHUP, SIGINT}) signal(end_signal, SIG_DFL);
  toolkit::Application application(argc > 0 ? 1 : 0, argv);
  g_application = &application;
  return RUN_ALL_TESTS();
}
