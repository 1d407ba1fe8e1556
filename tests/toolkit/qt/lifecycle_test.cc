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
#include <stdexcept>
#include <string>
#include <vector>

#include "main_window/Unit1.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace {

using main_window::TForm1;

toolkit::Application* g_application = nullptr;

class LifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_application->HandlersClosed())
        << "the loop has already ended in this process: run one test per process";
    form = &g_application->CreateForm<TForm1>();
    for (toolkit::Edit* edit : {form->Edit_mm, form->Edit_mil}) {
      for (std::function<void()>* handler : {&edit->OnChange, &edit->OnEnter}) {
        *handler = [this, inner = *handler] {
          ++handlers_run;
          inner();
        };
      }
    }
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
      if (!QTest::qWaitForWindowActive(toolkit::testing::WidgetOf(*form)))
        ADD_FAILURE() << "no window";
      EXPECT_FALSE(g_application->Terminated()) << "the end was requested before `end`";
      EXPECT_FALSE(g_application->HandlersClosed());
      end();
      end_ran = true;
      watchdog.start(10000);
    });
    const int exit_code = g_application->Run();
    EXPECT_TRUE(end_ran) << "the loop ended without running `end`";
    return exit_code;
  }

  QWindow* Window() { return toolkit::testing::WidgetOf(*form)->windowHandle(); }

  TForm1* form = nullptr;
  int handlers_run = 0;
};

TEST_F(LifecycleTest, EscapeEndsTheLoopAfterTheHandlerHasRunToItsEnd) {
  bool handler_finished = false;
  form->OnKeyDown = [this, &handler_finished](std::uint16_t& key, toolkit::ShiftState shift) {
    form->FormKeyDown(key, shift);
    handler_finished = g_application->Terminated();
  };
  int runs_at_escape = -1;
  const int exit_code = RunAndThen([&] {
    QTest::keyClick(Window(), Qt::Key_Escape);
    runs_at_escape = handlers_run;
    // Waiting keys and focus moves after the request reach no handler.
    QTest::keyClick(Window(), Qt::Key_Tab);
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(handler_finished);
  EXPECT_TRUE(g_application->HandlersClosed());
  EXPECT_EQ(g_application->MainForm(), nullptr);  // destroyed
  EXPECT_EQ(handlers_run, runs_at_escape);
}

TEST_F(LifecycleTest, ClosingTheWindowEnds) {
  EXPECT_EQ(RunAndThen([this] { form->Close(); }), 0);
  EXPECT_TRUE(g_application->Terminated());
  EXPECT_TRUE(g_application->HandlersClosed());
  EXPECT_EQ(g_application->MainForm(), nullptr);  // destroyed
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
  EXPECT_TRUE(g_application->Terminated());
  EXPECT_TRUE(g_application->HandlersClosed());
}

// A form whose OnCreate fails after seeding the fields.
class FailingOnCreate : public TForm1 {
 public:
  explicit FailingOnCreate(toolkit::Application& owner) : TForm1(owner) {
    OnCreate = [this] {
      FormCreate();
      throw std::runtime_error("Cannot create");
    };
  }
};

TEST(OnCreate, FailureIsReportedAndTheWindowStillRuns) {
  QString text;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      box->accept();
    }
  });
  FailingOnCreate& form = g_application->CreateForm<FailingOnCreate>();
  EXPECT_EQ(text, "Cannot create.");
  EXPECT_EQ(g_application->MainForm(), &form);
  std::string mil;
  char separator = 0;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(toolkit::testing::WidgetOf(form)));
    mil = form.Edit_mil->Text();
    separator = form.DecimalSeparator();
    form.Close();
  });
  EXPECT_EQ(g_application->Run(), 0);
  EXPECT_EQ(mil, std::string("100") + separator + "00");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  toolkit::Application application(argc > 0 ? 1 : 0, argv);
  application.Initialize();
  g_application = &application;
  return RUN_ALL_TESTS();
}
