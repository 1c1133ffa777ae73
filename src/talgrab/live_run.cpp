/*
 * Runs the live station as one loop that opens the input when it is due, feeds its blocks to the
 * period assembly, tells the assembly and the state the time, polls the publisher and sleeps until
 * the next tick or a stop signal. Grids from the assembly go to the publisher first and are then
 * reported to the state. State kept by an earlier run is taken up before the loop starts. After a
 * stop signal the input is closed, the state kept and the publisher finished, in that order.
 */
#include "talgrab/live_run.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "grabber/file_writer.h"
#include "station/period_assembly.h"
#include "talgrab/live_inputs.h"
#include "talgrab/messages.h"
#include "talgrab/period_publisher.h"
#include "talgrab/state_keeping.h"

namespace talven::talgrab {

namespace {

// How long the loop sleeps between looks at the input: well under a column, and the most a signal
// waits to be seen.
constexpr auto kTickNs = 250'000'000L;
// The waiting and lost messages spell out this interval as 2 s and must change with it.
constexpr auto kReopenInterval = std::chrono::seconds(2);

int64_t UtcNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string InputName(const TalgrabSettings& settings) {
  using Kind = platform::AudioInputSpec::Kind;
  if (settings.input.kind == Kind::kDevice)
    return settings.input.name.empty() ? "the default capture device" : "'" + settings.input.name + "'";
  return "the input";
}

// The signals that end the station, taken by the loop itself (sigtimedwait) rather than by a handler:
// blocked before any thread starts, so every thread leaves them to the loop.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// Sleeps a tick; the signal that came, or 0.
int WaitTick(const sigset_t& signals) {
  // The nanosecond field must stay below one second.
  const timespec tick{0, kTickNs};
  siginfo_t info{};
  // A blocked signal that came while the loop was working is still pending and is taken here at
  // once. A timeout or an interruption gives -1, which becomes 0 and lets the loop go round again.
  const int signal = sigtimedwait(&signals, &info, &tick);
  return signal > 0 ? signal : 0;
}

}  // namespace

int RunLive(const TalgrabSettings& settings, std::ostream& errors) {
  const sigset_t signals = StopSignals();
  // New threads inherit the mask, so this comes before anything that could start one. In a thread
  // without it, SIGTERM would end the process before the closing steps below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::unique_ptr<LiveInput> input = MakeLiveInput(settings.input);
  const station::PlanResult plan = station::MakeAnalysisPlan(settings.analysis, input->RateHz());
  if (!plan.plan) {
    Say(errors, plan.refusal);
    return 2;
  }
  grabber::AtomicFileWriter writer;
  PeriodPublisher publisher(settings, *plan.plan, writer, errors);
  StateKeeping state(settings.files.directory, *plan.plan, settings.PeriodUs(), writer, errors);
  station::PeriodAssembly assembly(*plan.plan, settings.files.every_minutes,
                                   [&publisher, &state](const station::PeriodGrid& grid) {
                                     publisher.Publish(grid);
                                     state.PeriodHandedOn();
                                   });
  // Done before the first Feed. Grids handed on here go to the publisher alone, without the report
  // to the state.
  state.TakeUp(assembly, UtcNowUs(),
               [&publisher](const station::PeriodGrid& grid) { publisher.Publish(grid); });

  bool open = false;
  bool told_missing = false;
  // Due at once, so the first pass tries to open the input without waiting.
  auto next_attempt = std::chrono::steady_clock::now();
  std::vector<TimedBlock> blocks;
  int stop_signal = 0;
  while (stop_signal == 0) {
    if (!open && std::chrono::steady_clock::now() >= next_attempt) {
      std::string why;
      open = input->Open(why);
      if (open && told_missing) Say(errors, InputName(settings) + " is back");
      // Said once for each absence: told_missing silences the later failed tries and brings the
      // line saying the input is back.
      if (!open && !told_missing)
        Say(errors, "waiting for " + InputName(settings) + " (" + why + "); trying again every 2 s");
      told_missing = !open;
      next_attempt = std::chrono::steady_clock::now() + kReopenInterval;
    }
    if (open) {
      // Taken before asking whether the input is lost, so samples that came before the loss are
      // still fed.
      input->Take(blocks);
      for (const TimedBlock& block : blocks) assembly.Feed(block.samples, block.first_utc_us);
      blocks.clear();
      if (input->Lost()) {
        input->Close();
        assembly.Break();
        open = false;
        // The line below already tells of the loss, so the next failed opening stays quiet and a
        // successful one is announced.
        told_missing = true;
        Say(errors, InputName(settings) + " was lost; trying again every 2 s");
        next_attempt = std::chrono::steady_clock::now() + kReopenInterval;
      }
    }
    const int64_t now_utc_us = UtcNowUs();
    // Called also while no input is open, so the assembly learns the time without samples.
    assembly.ClockAt(now_utc_us);
    state.KeepWhileRunning(assembly, now_utc_us);
    publisher.Poll();
    stop_signal = WaitTick(signals);
  }
  input->Close();
  assembly.Break();
  // After Break, so what is kept includes the effect of closing the stretch.
  state.Keep(assembly);
  publisher.Finish();
  Say(errors, std::string("stopped by ") + (stop_signal == SIGTERM  ? "SIGTERM"
                                            : stop_signal == SIGINT ? "SIGINT"
                                                                    : "SIGHUP"));
  return 0;
}

}  // namespace talven::talgrab
